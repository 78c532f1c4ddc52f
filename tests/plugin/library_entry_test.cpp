// The attach handler `DllEntryPoint`, called through its export the way the loader calls it.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/fixtures/host_checks.h"
#include "tests/fixtures/plugin_host.h"

namespace {

using namespace host_checks;

using AttachHandler = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

AttachHandler attachHandlerOf(const PluginHost& host) {
  return reinterpret_cast<AttachHandler>(
      reinterpret_cast<void*>(GetProcAddress(host.library(), "DllEntryPoint")));
}

// The reserved argument is never read: an address nothing may touch stands in for it.
LPVOID const unreadable = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(8));

TEST(LibraryEntry, NotificationsOtherThanProcessAttachSucceedAndChangeNothing) {
  PluginHost host;
  prepareModel(host);
  const AttachHandler handler = attachHandlerOf(host);
  ASSERT_NE(handler, nullptr);
  for (const DWORD reason :
       {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH}}) {
    SCOPED_TRACE(reason);
    EXPECT_EQ(handler(host.library(), reason, unreadable), TRUE);
  }

  const ModelSnapshot before = host.snapshot();
  const PluginCall outcome = host.call(confirmByOk());
  expectDialogRanToTheEnd(outcome);
  expectPathAppended(host, outcome, before, 10, defaultRanges);
}

TEST(LibraryEntry, AttachWithAZeroInstanceSucceedsAndLeavesTheDialogNoTemplate) {
  PluginHost host;
  prepareModel(host);
  const AttachHandler handler = attachHandlerOf(host);
  ASSERT_NE(handler, nullptr);

  EXPECT_EQ(handler(nullptr, DLL_PROCESS_ATTACH, unreadable), TRUE);
  const ModelSnapshot before = host.snapshot();
  const PluginCall failed = host.call(nullptr);
  EXPECT_FALSE(failed.result);
  EXPECT_FALSE(failed.dialog.dialogSeen);
  EXPECT_EQ(host.snapshot(), before);
  expectHostWindowIntact(host);

  // Attach with the library's own instance gives every later call its dialog back.
  EXPECT_EQ(handler(host.library(), DLL_PROCESS_ATTACH, unreadable), TRUE);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    const ModelSnapshot beforeCall = host.snapshot();
    const PluginCall outcome = host.call(confirmByOk());
    expectDialogRanToTheEnd(outcome);
    expectPathAppended(host, outcome, beforeCall, 10, defaultRanges);
  }
}

}  // namespace
