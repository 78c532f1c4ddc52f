// Load, call and unload, again and again: what the plug-in leaves behind in the host's process.
#include <sstream>

#include "checks.h"
#include "process_metrics.h"
#include "vagrel_user.h"

namespace {

std::string describeGrowth(const ProcessMetrics& before, const ProcessMetrics& after) {
  std::ostringstream out;
  out << "handles " << before.handles << "->" << after.handles << ", USER " << before.userObjects
      << "->" << after.userObjects << ", GDI ";
  if (before.gdiSupported) {
    out << before.gdiObjects << "->" << after.gdiObjects;
  } else {
    out << "unsupported";
  }
  out << ", threads " << before.threads << "->" << after.threads << ", private bytes "
      << before.privateBytes << "->" << after.privateBytes << " ("
      << (static_cast<std::int64_t>(after.privateBytes) -
          static_cast<std::int64_t>(before.privateBytes))
      << ")";
  return out.str();
}

std::string growthProblem(const ProcessMetrics& before, const ProcessMetrics& after) {
  if (after.handles > before.handles) return "the handle count grew";
  if (after.userObjects > before.userObjects) return "the USER objects (windows) grew";
  if (before.gdiSupported && after.gdiObjects > before.gdiObjects) return "the GDI objects grew";
  if (after.threads > before.threads) return "the thread count grew";
  if (after.privateBytes > before.privateBytes + 256 * 1024)
    return "private bytes grew by more than 256 KiB";
  return {};
}

// Vagrel's dialog confirmed on its defaults as it opened with them, the path held to the
// oracle; then cancelled after typing, with a record it may not read.
std::optional<Verdict> vagrelConfirmAndCancel(CheckContext& c, GuardedHost& host,
                                              const std::string& where) {
  host.reset({});
  DialogSeen seen;
  PluginCall call = callPlugin(c, host, inVagrelDialog(seen, [&seen](DialogUser& u) {
                                 seen.texts = u.parameterTexts();
                                 seen.textsRead = true;
                                 u.press(VK_RETURN);
                               }));
  if (const auto breach = contractBreach(host, call)) return breachVerdict(*breach, where);
  std::string problem = verifyConfirmed(host, call, seen, defaultTexts);
  if (!problem.empty()) return fail(nullptr, where + ", confirmed: " + problem);
  if (seen.initialTexts != defaultTexts)
    return fail(nullptr, where + ": the dialog opened with " + quoted(seen.initialTexts));
  DialogSeen cancelled;
  call = callPluginWithRecord(c, inaccessibleRecord(), inVagrelDialog(cancelled, [](DialogUser& u) {
                                u.typeOver("77");
                                u.press(VK_ESCAPE);
                              }));
  if (const auto breach = conventionBreach(call)) return breachVerdict(*breach, where);
  if (!call.dialog.error.empty()) return fail(nullptr, where + ", cancelled: " + call.dialog.error);
  if (call.result) return fail(hostrule::resultTellsChange, where + ": a cancelled call gave true");
  return std::nullopt;
}

// One confirmed call and one cancelled call, each judged by the contract.
std::optional<Verdict> confirmAndCancel(CheckContext& c, GuardedHost& host,
                                        const std::string& where) {
  if (c.vagrel) return vagrelConfirmAndCancel(c, host, where);
  const HostSettings settings;
  for (bool confirm : {true, false}) {
    host.reset(settings);
    const PluginCall call = callPlugin(c, host, confirm ? confirmByEnter() : cancelByEscape());
    const std::string what = where + (confirm ? ", confirmed" : ", cancelled");
    if (const auto breach = contractBreach(host, call)) return breachVerdict(*breach, what);
    if (!call.dialog.error.empty()) return unansweredWindow(call, what);
  }
  return std::nullopt;
}

}  // namespace

Verdict lifecycle(CheckContext& c) {
  GuardedHost host;
  constexpr int loads = lifecycleLoads;
  constexpr int loadWarmUp = 10;
  ProcessMetrics loadBefore;
  for (int i = 0; i < loads; ++i) {
    if (i == loadWarmUp) loadBefore = measureProcess();
    if (auto verdict = loadPlugin(c, hostrule::noLeaks, "load " + std::to_string(i), i == 0))
      return *verdict;
    checking(hostrule::nothingEscapes);
    if (auto verdict = confirmAndCancel(c, host, "load " + std::to_string(i))) return *verdict;
    checking(hostrule::noLeaks);
    c.plugin.reset();
    if (GetModuleHandleA(c.moduleName.c_str()) != nullptr) {
      return fail(hostrule::noLeaks, "the library stayed loaded after FreeLibrary (load " +
                                         std::to_string(i) +
                                         "): it pins itself, or a thread of "
                                         "its own holds it");
    }
  }
  const ProcessMetrics loadAfter = measureProcess();
  // The same number of loads without a call tells growth of the library's loading apart from
  // growth of its calls; it is reported, the verdict rests on the loads with calls.
  for (int i = 0; i < loads; ++i) {
    const std::string which = "load " + std::to_string(loads + i);
    if (auto verdict = loadPlugin(c, hostrule::noLeaks, which, false)) return *verdict;
    c.plugin.reset();
  }
  reportNote(std::to_string(loads) +
             " loads without a call: " + describeGrowth(loadAfter, measureProcess()));

  constexpr int calls = lifecycleCalls;
  constexpr int callWarmUp = 20;
  if (auto verdict = loadPlugin(c, hostrule::noLeaks, "the load for the calls", false))
    return *verdict;
  ProcessMetrics callBefore;
  for (int i = 0; i < calls / 2; ++i) {
    if (i == callWarmUp / 2) callBefore = measureProcess();
    checking(hostrule::nothingEscapes);
    if (auto verdict = confirmAndCancel(c, host, "call " + std::to_string(2 * i) + " in one load"))
      return *verdict;
  }
  checking(hostrule::noLeaks);
  const ProcessMetrics callAfter = measureProcess();
  reportNote("counted by: handles " + callAfter.handleSource + "; USER " + callAfter.userSource +
             "; GDI " + callAfter.gdiSource + "; private bytes " + callAfter.privateSource);
  const std::string figures = std::to_string(loads) + " loads (confirm+cancel, unload): " +
                              describeGrowth(loadBefore, loadAfter) + "; " + std::to_string(calls) +
                              " calls in one load: " + describeGrowth(callBefore, callAfter);
  std::string problem = growthProblem(loadBefore, loadAfter);
  if (!problem.empty())
    return fail(hostrule::noLeaks, "over the loads, " + problem + ": " + figures);
  problem = growthProblem(callBefore, callAfter);
  if (!problem.empty())
    return fail(hostrule::noLeaks, "within one load, " + problem + ": " + figures);
  return pass(figures);
}
