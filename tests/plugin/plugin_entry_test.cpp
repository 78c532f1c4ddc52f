// The library's entry `_Xmodeler`, called by a host of our own the way a host calls it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/plugin_clock.h"
#include "host/common/text.h"
#include "oracle/path_model.h"
#include "tests/fixtures/host_checks.h"
#include "tests/fixtures/plugin_host.h"

namespace {

using namespace host_checks;

// One way of closing the dialog with a confirmation. The expectations are the same for every case,
// so `ignored` is a value whose content must not change the outcome.
struct ConfirmCase {
  const char* how;
  // The case names pair 0 Tabs with control 101, 1 with 110, 2 with 111 and 3 with 112, so Enter
  // is pressed with each of those controls focused.
  int tabsBeforeEnter;  // -1: the OK button is clicked instead
  std::int32_t ignored;
};

TEST(PluginEntry, ConfirmingAppendsTheComputedPathUnderTheWaitCursor) {
  // The values of `ignored` include 0, -1 and a large arbitrary number, so that argument is varied
  // across its range.
  const ConfirmCase cases[] = {
      {"OK button", -1, 0},   {"Enter in 101", 0, -1}, {"Enter in 110", 1, 0x12345678},
      {"Enter in 111", 2, 7}, {"Enter in 112", 3, 0},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.how);
    PluginHost host;
    prepareModel(host);
    // The script captures `c` by reference. A negative count skips the Tab loop entirely and takes
    // the OK branch.
    const DialogScript script = [&c](DialogUser& u) {
      for (int i = 0; i < c.tabsBeforeEnter; ++i) u.press(VK_TAB);
      if (c.tabsBeforeEnter < 0) {
        u.click(IDOK);
      } else {
        u.press(VK_RETURN);
      }
    };

    // The snapshot taken before the call is the baseline that expectPathAppended compares the
    // model against.
    const ModelSnapshot before = host.snapshot();
    // Besides the script, the call gets nullptr and `c.ignored`. All five cases end in the same
    // appended 10-vertex path over defaultRanges.
    const PluginCall outcome = host.call(script, nullptr, c.ignored);

    expectDialogRanToTheEnd(outcome);
    expectPathAppended(host, outcome, before, 10, defaultRanges);
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

// `seed` is the value the oracle path must be built from once the library has read `seconds`.
struct ClockCase {
  const char* when;
  std::int64_t seconds;  // what the library's clock reads; -1 is its failure
  std::uint32_t seed;
};

// The path is seeded by the low 32 bits of the second that msvcrt's 64-bit clock reads, so it
// goes on past January 2038 and past 2106, and a failing clock seeds it with 0xFFFFFFFF.
TEST(PluginEntry, PathIsSeededByTheLow32BitsOfTheClockSecond) {
  // Worked cases: 2147483653 is 2^31 + 5, and its low 32 bits are 0x80000005. 4294967303 is 2^32 +
  // 7, and its low 32 bits are 7. The failure value -1 in two's complement has low 32 bits
  // 0xFFFFFFFF.
  const ClockCase cases[] = {
      {"2001-09-09 01:46:40 UTC", 1000000000, 1000000000},
      {"2026-01-01 00:00:00 UTC", 1767225600, 1767225600},
      {"2038-01-19 03:14:13 UTC, 2^31 + 5", 2147483653, 0x80000005},
      {"2106-02-07 06:28:23 UTC, 2^32 + 7", 4294967303, 7},
      {"the clock fails", -1, 0xFFFFFFFF},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.when);
    PluginHost host;
    prepareModel(host);

    const ModelSnapshot before = host.snapshot();
    PluginCall outcome;
    {
      // The clock override lives only inside this block, so it ends before the checks below. The
      // ASSERT stops the case when the library's clock cannot be set.
      const PluginClock clock(host.library(), c.seconds);
      ASSERT_TRUE(clock.watching()) << "the library reads no clock the host can set";
      outcome = host.call(confirmByOk());
      // Exactly one reading is expected, and it must equal the second that was set.
      EXPECT_EQ(clock.secondsRead(), std::vector<std::int64_t>{c.seconds})
          << "one reading, of the 64-bit clock";
    }

    expectDialogRanToTheEnd(outcome);
    EXPECT_TRUE(outcome.result);
    // The path must match the oracle exactly: 10 vertices over defaultRanges, started at `cursor`
    // and seeded with `c.seed`.
    EXPECT_EQ(appendedPath(host, before), oracle::path({10, defaultRanges}, cursor, c.seed));
  }
}

// One way of cancelling, given as a whole dialog script.
struct CancelCase {
  const char* how;
  DialogScript script;
};

// The record lies in memory that cannot be read: a cancelled call that touched it would end
// the test process.
TEST(PluginEntry, EveryWayOfCancellingReturnsFalseAndLeavesHostAndCursorAlone) {
  // typeOver puts "77" into the focused control before the closing action, so each of these
  // cancels discards an edit the user made.
  const auto typeThen = [](DialogScript last) {
    return [last](DialogUser& u) {
      u.typeOver("77");
      last(u);
    };
  };
  const CancelCase cases[] = {
      {"Cancel button", typeThen([](DialogUser& u) { u.click(IDCANCEL); })},
      {"Escape", typeThen([](DialogUser& u) { u.press(VK_ESCAPE); })},
      {"close request", typeThen([](DialogUser& u) { u.requestClose(); })},
      {"Enter on Cancel",
       [](DialogUser& u) {
         // Five Tabs are expected to land focus on Cancel, and expectFocus checks this before
         // Enter is pressed.
         for (int i = 0; i < 5; ++i) u.press(VK_TAB);
         u.expectFocus(IDCANCEL);
         u.press(VK_RETURN);
       }},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.how);
    PluginHost host;
    NoAccessRecord unreadable;

    const PluginCall outcome = host.call(c.script, unreadable.get());

    expectDialogRanToTheEnd(outcome);
    EXPECT_FALSE(outcome.result);
    // Besides the bool result, the low byte of the raw returned value must also be zero.
    EXPECT_EQ(outcome.frame.returned & 0xFF, 0u);
    expectCursorUntouched(host);
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

// Four calls are made on one loaded library. Only the second cancels; the others confirm. Every
// call must show the same title, owner and vertex text "10", so nothing from an earlier call
// carries into a later dialog.
TEST(PluginEntry, LaterCallsInOneAttachBehaveLikeTheFirst) {
  PluginHost host;
  prepareModel(host);
  for (int call = 0; call < 4; ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    // `call` counts from 0, so only the second call cancels.
    const bool confirm = call != 1;
    std::wstring title;
    HWND owner = nullptr;
    std::string vertexText;
    // The script captures by reference and records what the dialog showed before closing it with
    // OK or Cancel.
    const DialogScript script = [&](DialogUser& u) {
      title = u.title();
      owner = u.owner();
      vertexText = u.text(VAGREL_EDIT_VERTEX_TOTAL);
      u.click(confirm ? IDOK : IDCANCEL);
    };

    const ModelSnapshot before = host.snapshot();
    const PluginCall outcome = host.call(script);

    expectDialogRanToTheEnd(outcome);
    EXPECT_EQ(title, parameterDialogTitle);
    EXPECT_EQ(owner, host.window());
    EXPECT_EQ(vertexText, "10");
    if (confirm) {
      expectPathAppended(host, outcome, before, 10, defaultRanges);
    } else {
      EXPECT_FALSE(outcome.result);
      // A cancelled call must leave the model exactly as the snapshot taken before it.
      EXPECT_EQ(host.snapshot(), before);
    }
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

TEST(PluginEntry, NullRecordReturnsFalseWithoutDialog) {
  PluginHost host;

  // Both the record and the remaining pointer argument are null. The call must return false before
  // any dialog appears.
  const PluginCall nullRecord = host.callWithWindow(host.window(), nullptr, nullptr);

  EXPECT_FALSE(nullRecord.result);
  EXPECT_FALSE(nullRecord.dialog.dialogSeen);
  expectCursorUntouched(host);
  expectHostWindowIntact(host);
  expectCallerCleaned(nullRecord);
}

TEST(PluginEntry, CallFromAMessageDuringTheDialogReturnsFalseAtOnce) {
  PluginHost host;
  prepareModel(host);
  NoAccessRecord unreadable;
  bool nestedResult = true;
  int dialogsDuringNestedCall = 0;
  std::string vertexTextAfter;
  const DialogScript script = [&](DialogUser& u) {
    // onHostThread runs this on the host's thread while the dialog is open, so the entry is
    // re-entered from a message handled during the dialog.
    u.onHostThread([&] {
      // The unreadable record shows the nested call returns without touching it. Reaching the next
      // line at all proves no read happened.
      nestedResult = host.entry()(host.window(), 0, unreadable.get());
      // A count of exactly one open dialog means the nested call opened none of its own.
      dialogsDuringNestedCall = openDialogCount(parameterDialogTitle);
    });
    // Reading "10" after the nested call shows the open dialog's field was left unchanged.
    vertexTextAfter = u.text(VAGREL_EDIT_VERTEX_TOTAL);
    u.click(IDOK);
  };

  const ModelSnapshot before = host.snapshot();
  const PluginCall outcome = host.call(script);

  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(dialogsDuringNestedCall, 1);
  EXPECT_EQ(vertexTextAfter, "10");
  expectDialogRanToTheEnd(outcome);
  expectPathAppended(host, outcome, before, 10, defaultRanges);
  expectHostWindowIntact(host);
}

// Carries the entry's arguments into the other thread and its result back out. `result` starts
// true, so a false afterwards can only come from the call.
struct ThreadCall {
  XmodelerEntry entry;
  HWND window;
  HostInterface* record;
  bool result;
};

DWORD WINAPI callFromThread(LPVOID argument) {
  auto* call = static_cast<ThreadCall*>(argument);
  call->result = call->entry(call->window, 0, call->record);
  return 0;
}

// Posts WM_CLOSE to each top-level window of the thread. Returning TRUE keeps the enumeration
// going.
BOOL CALLBACK closeDialogsOfThread(HWND window, LPARAM) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

TEST(PluginEntry, CallFromAnotherThreadDuringTheDialogReturnsFalseAtOnce) {
  PluginHost host;
  prepareModel(host);
  NoAccessRecord unreadable;
  ThreadCall call{host.entry(), host.window(), unreadable.get(), true};
  DWORD waited = WAIT_FAILED;
  // The script runs while the dialog is open, so the other thread's call overlaps it.
  const DialogScript script = [&](DialogUser& u) {
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, callFromThread, &call, 0, &threadId);
    if (thread == nullptr) u.giveUp("no thread");
    // The wait is up to 30 seconds. A timeout means the other thread's call did not return on its
    // own.
    waited = WaitForSingleObject(thread, 30000);
    // A dialog opened by the other thread would keep it waiting; close it so the test ends.
    if (waited != WAIT_OBJECT_0) {
      EnumThreadWindows(threadId, closeDialogsOfThread, 0);
      WaitForSingleObject(thread, 30000);
    }
    CloseHandle(thread);
    u.click(IDOK);
  };

  const ModelSnapshot before = host.snapshot();
  const PluginCall outcome = host.call(script);

  // Only WAIT_OBJECT_0 counts as a pass: the other thread must have finished within the first
  // wait, without its windows being closed.
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_FALSE(call.result);
  expectDialogRanToTheEnd(outcome);
  expectPathAppended(host, outcome, before, 10, defaultRanges);
}

TEST(PluginEntry, PathWhoseFirstVertexCannotBeAddedLeavesTheModelAndIsNotNotified) {
  PluginHost host;
  prepareModel(host);
  // The binding refuses appends from 1 on. The call must then return false with unchanged counts,
  // no notification and no breaches, while the wait cursor still appears and is restored.
  host.model.binding().refuseAppendsFrom(1);

  const ModelSnapshot before = host.snapshot();
  const PluginCall outcome = host.call(confirmByOk());

  expectDialogRanToTheEnd(outcome);
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(host.model.vertexCount, before.vertexCount);
  EXPECT_EQ(host.model.edgeCount, before.edgeCount);
  EXPECT_EQ(host.model.binding().notifications(), 0);
  EXPECT_TRUE(host.model.binding().breaches().empty());
  expectWaitCursorAndBack(host);
  expectHostWindowIntact(host);
}

// One injected failure. `library` selects the build, and `needsConfirm` says whether the script
// must press OK to reach the failure.
struct FailureCase {
  const wchar_t* library;
  const char* fault;  // the failure point chosen in the test build, or empty
  bool needsConfirm;  // the failure lies after the user pressed OK
};

// After a failure the call returns false with the model untouched, no dialog stays open, the
// host window and the cursor are as they were, and the next call works again.
TEST(PluginEntry, FailuresOfTheUserInterfaceLayerEndTheCallWithFalse) {
  const FailureCase cases[] = {
      {L"vagrel_fault.dll", "dialog-construct", false},
      {L"vagrel_fault.dll", "dialog-run", false},
      {L"vagrel_fault.dll", "dialog-init", false},
      {L"vagrel_fault.dll", "dialog-transfer-out", true},
      {L"vagrel_no_template.dll", "", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(narrow(c.library) + " " + c.fault);
    PluginHost host(c.library);
    prepareModel(host);
    // The environment variable picks the failure point for this call. For the library without a
    // template it is set to the empty string.
    SetEnvironmentVariableA("VAGREL_INJECT_FAULT", c.fault);

    const ModelSnapshot before = host.snapshot();
    // Cases whose failure comes before the user could act run with an empty script. dialogSeen
    // must then be false.
    const PluginCall outcome = host.call(c.needsConfirm ? confirmByOk() : DialogScript());
    // Passing nullptr deletes the variable, so the follow-up call and the next case run without an
    // injected fault.
    SetEnvironmentVariableA("VAGREL_INJECT_FAULT", nullptr);

    EXPECT_FALSE(outcome.result);
    // An empty error shows the harness itself saw nothing go wrong, only the library's call
    // failing.
    EXPECT_EQ(outcome.dialog.error, "");
    EXPECT_EQ(outcome.dialog.dialogSeen, c.needsConfirm);
    EXPECT_EQ(host.snapshot(), before);
    EXPECT_EQ(openDialogCount(parameterDialogTitle), 0);
    expectCursorUntouched(host);
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);

    // The library without a template can never show the dialog, so its second call must fail the
    // same way. The other builds must recover and append a normal path.
    const bool hasTemplate = std::wstring(c.library) != L"vagrel_no_template.dll";
    const ModelSnapshot beforeNext = host.snapshot();
    const PluginCall nextOutcome = host.call(hasTemplate ? confirmByOk() : DialogScript());
    if (hasTemplate) {
      expectDialogRanToTheEnd(nextOutcome);
      expectPathAppended(host, nextOutcome, beforeNext, 10, defaultRanges);
    } else {
      EXPECT_FALSE(nextOutcome.result);
      EXPECT_FALSE(nextOutcome.dialog.dialogSeen);
      EXPECT_EQ(host.snapshot(), beforeNext);
    }
    expectHostWindowIntact(host);
  }
}

}  // namespace
