// What a user does to the plug-in's window, and a host whose window is gone: every way out of
// the call keeps the contract, and no exception or fault leaves it.
#include "checks.h"
#include "vagrel_user.h"

Verdict userActions(CheckContext& c) {
  checking(hostrule::nothingEscapes);
  GuardedHost host;
  const HWND gone = CreateWindowA("STATIC", "gone", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  DestroyWindow(gone);  // a handle that no longer names a window: no dialog can have it as owner
  const struct {
    const char* what;
    DialogScript user;
    HWND owner;
  } actions[] = {
      {"Escape", cancelByEscape(), nullptr},
      {"a close request", [](DialogUser& u) { u.requestClose(); }, nullptr},
      {"Enter", confirmByEnter(), nullptr},
      {"Escape, with a destroyed owner window", cancelByEscape(), gone},
      {"Enter, with a destroyed owner window", confirmByEnter(), gone},
  };
  int windows = 0;
  HostSettings settings;
  settings.existingVertices = 2;
  settings.existingEdges = 1;
  for (const auto& action : actions) {
    host.reset(settings);
    const PluginCall call = callPlugin(c, host, action.user, {action.owner, nullptr});
    if (auto verdict = judgeCall(c, host, call, action.what)) return *verdict;
    windows += call.dialog.dialogSeen ? 1 : 0;
    if (!call.dialog.error.empty() && call.dialog.dialogSeen)
      return unansweredWindow(call, action.what);
  }
  if (windows == 0) {
    return skip(
        "the plug-in showed no window in any of the 5 calls, so there was nothing to "
        "cancel, close or confirm; each call kept every rule");
  }
  return pass(
      "5 calls (Escape, a close request, Enter, and Escape and Enter with a destroyed owner "
      "window): no exception left the call, every rule kept; " +
      std::to_string(windows) + " showed a window");
}
