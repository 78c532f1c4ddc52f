/*
 * Makes each call of the plug-in's entry and judges it. call() runs the entry inside the dialog
 * driver while a DialogScript answers any window, then reports the titles shown and the progress
 * made. callPlugin also passes the result to host.endCall; callPluginWithRecord skips that for a
 * record with no GuardedHost. judgeCall merges the convention breach with the host's breaches and
 * decides which fail and which only warn. The remaining functions turn breaches and unanswered
 * windows into failed verdicts and text.
 */
#include "validator_call.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The entry's second argument, which a plug-in must not read: a value no host would pass.
constexpr std::int32_t ignoredArgument = 0x5A17C0DE;

DialogScript pressing(UINT key) {
  return [key](DialogUser& u) { u.press(key); };
}

PluginCall call(CheckContext& c, HostInterface* record, const DialogScript& user,
                const CallOptions& options) {
  PluginCall call;
  const HWND owner = options.window != nullptr ? options.window : c.hostWindow;
  PluginLibrary::CallOptions entry;
  entry.ignored = ignoredArgument;
  entry.control = options.control;
  // The lambda assigns the whole PluginCall, so the dialog run is stored only after drive returns;
  // stored earlier, it would be overwritten.
  DialogRun dialog = c.driver->drive([&] { call = c.plugin->call(owner, record, entry); }, user);
  call.dialog = std::move(dialog);
  for (const std::string& title : call.dialog.titles) reportWindowShown(title);
  // Sent after every call, so the parent sees the check moving on and does not count it as hung.
  reportProgress();
  return call;
}

}  // namespace

DialogScript confirmByEnter() { return pressing(VK_RETURN); }
DialogScript cancelByEscape() { return pressing(VK_ESCAPE); }

PluginCall callPlugin(CheckContext& c, GuardedHost& host, const DialogScript& user,
                      const CallOptions& options) {
  PluginCall result = call(c, host.record(), user, options);
  host.endCall(result.result);
  return result;
}

PluginCall callPluginWithRecord(CheckContext& c, HostInterface* record, const DialogScript& user,
                                const CallOptions& options) {
  return call(c, record, user, options);
}

std::optional<ContractBreach> conventionBreach(const PluginCall& call) {
  // Any shift, in either direction, breaks the caller-cleans-stack rule; the registers are checked
  // only when the stack was kept.
  if (call.frame.stackMoved != 0) {
    return ContractBreach{hostrule::callerCleansStack,
                          "the call moved the caller's stack pointer by " +
                              std::to_string(call.frame.stackMoved) + " bytes"};
  }
  if (!call.frame.registersKept)
    return ContractBreach{hostrule::callerCleansStack, "the call changed EBX or EDI"};
  return std::nullopt;
}

std::optional<ContractBreach> contractBreach(const GuardedHost& host, const PluginCall& call) {
  // The entry's convention is judged before the host's own findings.
  if (auto breach = conventionBreach(call)) return breach;
  return host.contractBreach();
}

std::optional<Verdict> judgeCall(const CheckContext& c, const GuardedHost& host,
                                 const PluginCall& call, const std::string& where, HostSide side) {
  std::vector<ContractBreach> breaches = host.contractBreaches();
  // Put first, so a convention breach is the one a failed verdict names.
  if (auto breach = conventionBreach(call)) breaches.insert(breaches.begin(), *breach);
  // What a plug-in owes a host that did not do what a call asked: to survive it without harm.
  const char* const harmfulAfterHostFault[] = {
      hostrule::writeOnlyAppendedPositions,
      hostrule::rereadAfterHostCall,
      hostrule::edgesJoinExistingVertices,
      hostrule::callerCleansStack,
      hostrule::nothingEscapes,
  };
  // Lenient judging needs both a case that may break the host's side and a host that did fault;
  // otherwise each breach's strength decides.
  const bool hostBrokeFirst = side == HostSide::broken && host.faulted();
  for (const ContractBreach& breach : breaches) {
    const bool harmful =
        hostBrokeFirst
            ? std::find(std::begin(harmfulAfterHostFault), std::end(harmfulAfterHostFault),
                        breach.rule) != std::end(harmfulAfterHostFault)
            : hostrule::strengthOf(breach.rule) == hostrule::Strength::harmsHost;
    // The first breach that is harmful, or under strict any first breach, ends the judging with a
    // failed verdict.
    if (harmful || c.strict) return breachVerdict(breach, where);
  }
  // Reached only when nothing failed: every breach becomes a warning, marked as good practice by
  // its strength and otherwise as excused because the host broke first.
  for (const ContractBreach& breach : breaches) {
    const bool goodPractice = hostrule::strengthOf(breach.rule) == hostrule::Strength::goodPractice;
    reportWarning(breach.rule, goodPractice ? Leniency::goodPractice : Leniency::hostBrokeFirst,
                  breach.what + (where.empty() ? "" : " (" + where + ")"));
  }
  return std::nullopt;
}

Verdict breachVerdict(const ContractBreach& breach, const std::string& where) {
  return fail(breach.rule, breach.what + (where.empty() ? "" : " (" + where + ")"));
}

std::string windowsShown(const PluginCall& call) {
  if (call.dialog.titles.empty()) return "showed no window";
  std::string out = "showed";
  for (std::size_t i = 0; i < call.dialog.titles.size(); ++i)
    out += (i == 0 ? " \"" : ", then \"") + call.dialog.titles[i] + "\"";
  return out;
}

Verdict unansweredWindow(const PluginCall& call, const std::string& where) {
  const std::string window = call.dialog.titles.empty()
                                 ? "the window"
                                 : "the window \"" + call.dialog.titles.back() + "\"";
  return fail(nullptr, window + " could not be answered (" + where + "): " + call.dialog.error +
                           ". The validator answers a plug-in's windows as a user does, with "
                           "Enter (the default button) and Escape (Cancel): a dialog should close "
                           "on them.");
}
