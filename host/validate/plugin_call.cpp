/*
 * Calls a plug-in's entry through the window driver, with a WindowUser answering the windows it
 * opens. Inside the driven call, the clock is read before and after the entry, and the requested
 * floating-point control is set only for the call. The host's control is restored before drive
 * returns. callPlugin then tells the guarded host the result; callPluginWithRecord does not. The
 * remaining functions turn stack or register changes and dialog trouble into breaches and verdict
 * text.
 */
#include "plugin_call.h"

#include <ctime>

namespace {

WindowUser pressing(UINT key) {
  // A WindowUser that answers by pressing `key`.
  return [key](DialogUser& u) { u.press(key); };
}

CallResult call(CheckContext& c, HostInterface* record, const WindowUser& user,
                const CallOptions& options) {
  CallResult call;
  call.dialog = c.driver->drive(
      [&] {
        // time() before and after the entry brackets the seed a clock-seeded plug-in can have
        // drawn, from earliestSeed to latestSeed.
        call.earliestSeed = static_cast<std::uint32_t>(std::time(nullptr));
        const FloatingPointControl hosts = floatingPointControl();
        // controlBefore is read after the optional change, so it records the control the plug-in
        // actually starts with.
        if (options.control != nullptr) setFloatingPointControl(*options.control);
        call.controlBefore = floatingPointControl();
        call.entry =
            callEntry(c.plugin->entry(), options.window != nullptr ? options.window : c.hostWindow,
                      0x5A17C0DE, record);
        call.controlAfter = floatingPointControl();
        setFloatingPointControl(hosts);
        call.latestSeed = static_cast<std::uint32_t>(std::time(nullptr));
      },
      user);
  // The result and the window titles are read only after drive has returned; titles are reported
  // in the order shown.
  call.result = call.entry.result();
  for (const std::string& title : call.dialog.titles) reportWindowShown(title);
  reportProgress();
  return call;
}

}  // namespace

WindowUser confirmByEnter() { return pressing(VK_RETURN); }
WindowUser cancelByEscape() { return pressing(VK_ESCAPE); }

CallResult callPlugin(CheckContext& c, GuardedHost& host, const WindowUser& user,
                      const CallOptions& options) {
  CallResult result = call(c, host.record(), user, options);
  // The guarded host ends its call only after the driver has returned, with the entry's result.
  host.endCall(result.result);
  return result;
}

CallResult callPluginWithRecord(CheckContext& c, HostInterface* record, const WindowUser& user,
                                const CallOptions& options) {
  return call(c, record, user, options);
}

std::optional<ContractBreach> conventionBreach(const CallResult& call) {
  // Stack movement is checked before registers; both are reported under the same callerCleansStack
  // rule.
  if (call.entry.stackMoved != 0) {
    return ContractBreach{hostrule::callerCleansStack,
                          "the call moved the caller's stack pointer by " +
                              std::to_string(call.entry.stackMoved) + " bytes"};
  }
  if (!call.entry.registersKept)
    return ContractBreach{hostrule::callerCleansStack, "the call changed EBX or EDI"};
  return std::nullopt;
}

std::optional<ContractBreach> contractBreach(const GuardedHost& host, const CallResult& call) {
  // The calling convention comes first, so a host-side breach is only reported when the call
  // itself kept the convention.
  if (auto breach = conventionBreach(call)) return breach;
  return host.contractBreach();
}

Verdict breachVerdict(const ContractBreach& breach, const std::string& where) {
  return fail(breach.rule, breach.what + (where.empty() ? "" : " (" + where + ")"));
}

std::string windowsShown(const CallResult& call) {
  if (call.dialog.titles.empty()) return "showed no window";
  std::string out = "showed";
  for (std::size_t i = 0; i < call.dialog.titles.size(); ++i)
    out += (i == 0 ? " \"" : ", then \"") + call.dialog.titles[i] + "\"";
  return out;
}

Verdict unansweredWindow(const CallResult& call, const std::string& where) {
  // The last title shown is named as the window that could not be answered.
  const std::string window = call.dialog.titles.empty()
                                 ? "the window"
                                 : "the window \"" + call.dialog.titles.back() + "\"";
  return fail(nullptr, window + " could not be answered (" + where + "): " + call.dialog.error +
                           ". The validator answers a plug-in's windows as a user does, with "
                           "Enter (the default button) and Escape (Cancel): a dialog should close "
                           "on them.");
}
