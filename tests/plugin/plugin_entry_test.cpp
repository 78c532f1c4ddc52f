// The library's entry `_Xmodeler`, called by a host of our own the way a host calls it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/host_checks.h"
#include "tests/fixtures/plugin_host.h"

namespace {

using namespace host_checks;

using Entry = bool(VAGREL_CALL*)(HWND, std::int32_t, HostInterface*);

Entry entryOf(const PluginHost& host) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(host.library(), "_Xmodeler")));
}

struct ConfirmCase {
  const char* how;
  int tabsBeforeEnter;  // -1: the OK button is clicked instead
  std::int32_t ignored;
};

TEST(PluginEntry, ConfirmingAppendsTheComputedPathUnderTheWaitCursor) {
  const ConfirmCase cases[] = {
      {"OK button", -1, 0},
      {"Enter in 101", 0, -1},
      {"Enter in 110", 1, 0x12345678},
      {"Enter in 111", 2, 7},
      {"Enter in 112", 3, 0},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.how);
    PluginHost host;
    prepareModel(host);
    DialogScript script;
    for (int i = 0; i < c.tabsBeforeEnter; ++i) script.steps.push_back(press(VK_TAB));
    script.steps.push_back(withCrossCursor(c.tabsBeforeEnter < 0 ? click(IDOK) : press(VK_RETURN)));

    const ModelSnapshot before = host.snapshot();
    const CallOutcome outcome = host.call(script, nullptr, c.ignored);

    expectDialogRanToTheEnd(outcome, script.steps.size());
    expectPathAppended(host, outcome, before, 10, defaultRanges);
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

struct CancelCase {
  const char* how;
  std::vector<DialogScript::Step> steps;
};

// The record lies in memory that cannot be read: a cancelled call that touched it would end
// the test process.
TEST(PluginEntry, EveryWayOfCancellingReturnsFalseAndLeavesHostAndCursorAlone) {
  const auto typeIntoField = [](DialogSession& s) { s.type("77"); };
  const CancelCase cases[] = {
      {"Cancel button", {typeIntoField, withCrossCursor(click(IDCANCEL))}},
      {"Escape", {typeIntoField, withCrossCursor(press(VK_ESCAPE))}},
      {"close request", {typeIntoField, withCrossCursor([](DialogSession& s) { s.requestClose(); })}},
      {"Enter on Cancel",
       {press(VK_TAB), press(VK_TAB), press(VK_TAB), press(VK_TAB), press(VK_TAB),
        [](DialogSession& s) { EXPECT_EQ(s.focusedId(), IDCANCEL); },
        withCrossCursor(press(VK_RETURN))}},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.how);
    PluginHost host;
    GuardedRecord unreadable;
    DialogScript script;
    script.steps = c.steps;

    const CallOutcome outcome = host.call(script, unreadable.get());

    expectDialogRanToTheEnd(outcome, script.steps.size());
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.fullReturnValue & 0xFF, 0u);
    EXPECT_EQ(GetCursor(), crossCursor());
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

TEST(PluginEntry, LaterCallsInOneAttachBehaveLikeTheFirst) {
  PluginHost host;
  prepareModel(host);
  for (int call = 0; call < 4; ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    const bool confirm = call != 1;
    DialogScript script;
    script.steps.push_back([](DialogSession& s) {
      EXPECT_EQ(s.title(), dialogTitle);
      EXPECT_EQ(s.owner(), s.hostWindow());
      EXPECT_EQ(s.fieldText(101), "10");
    });
    script.steps.push_back(withCrossCursor(click(confirm ? IDOK : IDCANCEL)));

    const ModelSnapshot before = host.snapshot();
    const CallOutcome outcome = host.call(script);

    expectDialogRanToTheEnd(outcome, script.steps.size());
    if (confirm) {
      expectPathAppended(host, outcome, before, 10, defaultRanges);
    } else {
      EXPECT_FALSE(outcome.result);
      EXPECT_EQ(host.snapshot(), before);
    }
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);
  }
}

TEST(PluginEntry, NullRecordReturnsFalseWithoutDialog) {
  PluginHost host;
  DialogScript script;
  script.expectDialog = false;
  SetCursor(crossCursor());

  const CallOutcome nullRecord = host.callWithWindow(host.window(), script, nullptr);

  EXPECT_FALSE(nullRecord.result);
  EXPECT_EQ(nullRecord.dialogsSeen, 0);
  EXPECT_EQ(GetCursor(), crossCursor());
  expectHostWindowIntact(host);
  expectCallerCleaned(nullRecord);
}

TEST(PluginEntry, CallFromAMessageDuringTheDialogReturnsFalseAtOnce) {
  PluginHost host;
  prepareModel(host);
  GuardedRecord unreadable;
  const Entry entry = entryOf(host);
  bool nestedResult = true;
  int dialogsDuringNestedCall = 0;
  DialogScript script;
  script.steps.push_back([&](DialogSession& s) {
    nestedResult = entry(s.hostWindow(), 0, unreadable.get());
    dialogsDuringNestedCall = openDialogCount(dialogTitle);
  });
  script.steps.push_back([](DialogSession& s) { EXPECT_EQ(s.fieldText(101), "10"); });
  script.steps.push_back(withCrossCursor(click(IDOK)));

  const ModelSnapshot before = host.snapshot();
  const CallOutcome outcome = host.call(script);

  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(dialogsDuringNestedCall, 1);
  expectDialogRanToTheEnd(outcome, script.steps.size());
  expectPathAppended(host, outcome, before, 10, defaultRanges);
  expectHostWindowIntact(host);
}

struct ThreadCall {
  Entry entry;
  HWND window;
  HostInterface* record;
  bool result;
};

DWORD WINAPI callFromThread(LPVOID argument) {
  auto* call = static_cast<ThreadCall*>(argument);
  call->result = call->entry(call->window, 0, call->record);
  return 0;
}

BOOL CALLBACK closeDialogsOfThread(HWND window, LPARAM) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

TEST(PluginEntry, CallFromAnotherThreadDuringTheDialogReturnsFalseAtOnce) {
  PluginHost host;
  prepareModel(host);
  GuardedRecord unreadable;
  ThreadCall call{entryOf(host), host.window(), unreadable.get(), true};
  DWORD waited = WAIT_FAILED;
  DialogScript script;
  script.steps.push_back([&](DialogSession&) {
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, callFromThread, &call, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    waited = WaitForSingleObject(thread, 10000);
    // A dialog opened by the other thread would keep it waiting; close it so the test ends.
    if (waited != WAIT_OBJECT_0) {
      EnumThreadWindows(threadId, closeDialogsOfThread, 0);
      WaitForSingleObject(thread, 10000);
    }
    CloseHandle(thread);
  });
  script.steps.push_back(withCrossCursor(click(IDOK)));

  const ModelSnapshot before = host.snapshot();
  const CallOutcome outcome = host.call(script);

  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_FALSE(call.result);
  expectDialogRanToTheEnd(outcome, script.steps.size());
  expectPathAppended(host, outcome, before, 10, defaultRanges);
}

TEST(PluginEntry, PathWhoseFirstVertexCannotBeAddedLeavesTheModelAndIsNotNotified) {
  PluginHost host;
  prepareModel(host);
  host.model.stopGrowingAtAppend = 0;
  DialogScript script;
  script.steps.push_back(withCrossCursor(click(IDOK)));

  const ModelSnapshot before = host.snapshot();
  const CallOutcome outcome = host.call(script);

  expectDialogRanToTheEnd(outcome, script.steps.size());
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(host.model.vertexCount, before.vertexCount);
  EXPECT_EQ(host.model.edgeCount, before.edgeCount);
  for (const HostCall& c : host.model.calls) EXPECT_NE(c.kind, HostCall::NotifyModelChanged);
  EXPECT_EQ(GetCursor(), crossCursor());
  expectHostWindowIntact(host);
}

struct FailureCase {
  const char* library;
  const char* fault;  // the failure point chosen in the test build, or empty
  bool needsConfirm;  // the failure lies after the user pressed OK
};

// After a failure the call returns false with the model untouched, no dialog stays open, the
// host window and the cursor are as they were, and the next call works again.
TEST(PluginEntry, FailuresOfTheUserInterfaceLayerEndTheCallWithFalse) {
  const FailureCase cases[] = {
      {"vagrel_fault.dll", "dialog-construct", false},
      {"vagrel_fault.dll", "dialog-run", false},
      {"vagrel_fault.dll", "dialog-init", false},
      {"vagrel_fault.dll", "dialog-transfer-out", true},
      {"vagrel_no_template.dll", "", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + c.fault);
    PluginHost host(c.library);
    prepareModel(host);
    SetEnvironmentVariableA("VAGREL_INJECT_FAULT", c.fault);
    DialogScript failing;
    if (c.needsConfirm) {
      failing.steps.push_back(withCrossCursor(click(IDOK)));
    } else {
      failing.expectDialog = false;
      SetCursor(crossCursor());
    }

    const ModelSnapshot before = host.snapshot();
    const CallOutcome outcome = host.call(failing);
    SetEnvironmentVariableA("VAGREL_INJECT_FAULT", nullptr);

    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.dialogsSeen, c.needsConfirm ? 1 : 0);
    EXPECT_EQ(host.snapshot(), before);
    EXPECT_EQ(openDialogCount(dialogTitle), 0);
    EXPECT_EQ(GetCursor(), crossCursor());
    expectHostWindowIntact(host);
    expectCallerCleaned(outcome);

    const bool hasTemplate = std::string(c.library) != "vagrel_no_template.dll";
    DialogScript next;
    next.expectDialog = hasTemplate;
    if (hasTemplate) next.steps.push_back(withCrossCursor(click(IDOK)));
    const ModelSnapshot beforeNext = host.snapshot();
    const CallOutcome nextOutcome = host.call(next);
    if (hasTemplate) {
      expectDialogRanToTheEnd(nextOutcome, 1);
      expectPathAppended(host, nextOutcome, beforeNext, 10, defaultRanges);
    } else {
      EXPECT_FALSE(nextOutcome.result);
      EXPECT_EQ(nextOutcome.dialogsSeen, 0);
      EXPECT_EQ(host.snapshot(), beforeNext);
    }
    expectHostWindowIntact(host);
  }
}

}  // namespace
