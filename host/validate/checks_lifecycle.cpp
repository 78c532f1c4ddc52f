// Load, call and unload, again and again: what the plug-in leaves behind in the host's process.
//
// Every block of memory the plug-in allocates is counted exactly (allocation_watch.h), so a
// handful of loads and calls shows a single block left per load, per call or per cancel; the
// handles, windows, GDI objects and threads are counted as the system counts them. A count is a
// leak when it grows with every round after the first: what a plug-in or the system makes once
// (a cache, a window class, the first use of a system library) grows once, not in step with the
// rounds. The soak (--strict) runs hundreds of rounds and also holds the process's private
// bytes to a bound, for what no count sees.
#include <map>
#include <sstream>
#include <tuple>

#include "allocation_watch.h"
#include "checks.h"
#include "host/common/text.h"
#include "process_metrics.h"
#include "vagrel_user.h"

namespace {

// What a round left in the process.
struct Round {
  ProcessMetrics metrics;
  std::size_t blocks = 0;         // the plug-in's blocks alive after it
  std::uint64_t allocations = 0;  // the plug-in's allocations so far
};

// The rounds of one series, and the plug-in's blocks alive after the last. The blocks are kept
// for the last round only: the soak's bound on private bytes counts the validator's memory too,
// and a copy of every live block for each of hundreds of rounds is megabytes.
struct Rounds {
  std::vector<Round> each;
  std::vector<PluginBlock> lastBlocks;

  explicit Rounds(int most) { each.reserve(static_cast<std::size_t>(most)); }
  void add(const AllocationWatch& watch) {
    const ProcessMetrics metrics = measureProcess();
    lastBlocks = watch.liveBlocks();
    each.push_back({metrics, lastBlocks.size(), watch.allocations()});
  }
};

const char* phaseWords(AllocationPhase phase, bool windowShown) {
  switch (phase) {
    case AllocationPhase::load: return "during the load (the library's attach)";
    case AllocationPhase::confirmedCall:
      return windowShown ? "during a confirmed call" : "during a call answered with Enter";
    case AllocationPhase::cancelledCall:
      return windowShown ? "during a cancelled call" : "during a call answered with Escape";
    case AllocationPhase::unload: return "during the unload (the library's detach)";
    case AllocationPhase::other: return "outside the loads and calls";
  }
  return "";
}

// "4 blocks of 48 bytes (malloc) during a cancelled call, 1 per load; ...", the largest groups
// first.
std::string describeBlocks(const std::vector<PluginBlock>& blocks, int rounds, const char* round,
                           bool windowShown) {
  std::map<std::tuple<AllocationPhase, std::string, std::size_t>, int> groups;
  for (const PluginBlock& b : blocks) ++groups[{b.phase, b.function, b.size}];
  std::vector<std::pair<int, std::string>> parts;
  for (const auto& [key, count] : groups) {
    const auto& [phase, function, size] = key;
    std::string text = std::to_string(count) + (count == 1 ? " block of " : " blocks of ") +
                       std::to_string(size) + " bytes (" + function + ") " +
                       phaseWords(phase, windowShown);
    if (count % rounds == 0) text += ", " + std::to_string(count / rounds) + " per " + round;
    parts.emplace_back(count, std::move(text));
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "; ") + part.second;
  return out;
}

// Whether `count` of each round grew with every round after the first.
template <typename Count>
bool grewWithEveryRound(const std::vector<Round>& rounds, Count count) {
  if (rounds.size() < 3) return false;
  for (std::size_t i = 1; i < rounds.size(); ++i) {
    if (count(rounds[i]) <= count(rounds[i - 1])) return false;
  }
  return true;
}

template <typename Count>
std::string series(const std::vector<Round>& rounds, Count count) {
  std::string out;
  for (const Round& r : rounds) out += (out.empty() ? "" : ", ") + std::to_string(count(r));
  return out;
}

// The first count the plug-in's rounds made grow with every round: its blocks, handles, windows,
// GDI objects or threads. Empty when none did.
std::string growthInStep(const Rounds& kept, const char* round, bool windowShown) {
  const std::vector<Round>& rounds = kept.each;
  const auto blocks = [](const Round& r) { return r.blocks; };
  if (grewWithEveryRound(rounds, blocks)) {
    // What the rounds after the first allocated and left.
    const std::uint64_t firstRoundEnd = rounds.front().allocations;
    std::vector<PluginBlock> left;
    for (const PluginBlock& b : kept.lastBlocks) {
      if (b.serial > firstRoundEnd) left.push_back(b);
    }
    return "the plug-in's blocks of memory grew with every " + std::string(round) + " (" +
           series(rounds, blocks) + " after each): the " + std::to_string(rounds.size() - 1) + " " +
           round + "s after the first left " +
           describeBlocks(left, static_cast<int>(rounds.size() - 1), round, windowShown);
  }
  const struct {
    const char* what;
    std::uint64_t ProcessMetrics::*count;
  } counts[] = {
      {"handle count", &ProcessMetrics::handles},
      {"USER objects (windows)", &ProcessMetrics::userObjects},
      {"GDI objects", &ProcessMetrics::gdiObjects},
      {"thread count", &ProcessMetrics::threads},
  };
  for (const auto& c : counts) {
    const auto count = [&c](const Round& r) { return r.metrics.*c.count; };
    if (c.count == &ProcessMetrics::gdiObjects && !rounds.front().metrics.gdiSupported) continue;
    if (grewWithEveryRound(rounds, count)) {
      return std::string("the ") + c.what + " grew with every " + round + ": " +
             series(rounds, count) + " after each";
    }
  }
  return {};
}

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

// The soak's bound over hundreds of rounds, after some to warm up: no count above where it
// stood, private bytes within 256 KiB.
constexpr std::uint64_t privateBytesAllowed = 256 * 1024;

std::string soakGrowth(const ProcessMetrics& before, const ProcessMetrics& after) {
  if (after.handles > before.handles) return "the handle count grew";
  if (after.userObjects > before.userObjects) return "the USER objects (windows) grew";
  if (before.gdiSupported && after.gdiObjects > before.gdiObjects) return "the GDI objects grew";
  if (after.threads > before.threads) return "the thread count grew";
  if (after.privateBytes > before.privateBytes + privateBytesAllowed)
    return "private bytes grew by more than 256 KiB";
  return {};
}

// The calls of one round, each with the phase its allocations are put down to.
class RoundCalls {
 public:
  RoundCalls(CheckContext& c, AllocationWatch& watch) : c_(c), watch_(watch) {}

  // One confirmed call and one cancelled call, each judged by the contract; with --vagrel the
  // confirmed path is held to the oracle and the cancel given a record it may not read.
  std::optional<Verdict> confirmAndCancel(const std::string& where) {
    if (c_.vagrel) return vagrelConfirmAndCancel(where);
    const HostSettings settings;
    for (bool confirm : {true, false}) {
      host_.reset(settings);
      const PluginCall call = made(confirm, [&] {
        return callPlugin(c_, host_, confirm ? confirmByEnter() : cancelByEscape());
      });
      const std::string what = where + (confirm ? ", confirmed" : ", cancelled");
      if (auto verdict = judgeCall(c_, host_, call, what)) return *verdict;
      if (!call.dialog.error.empty()) return unansweredWindow(call, what);
    }
    return std::nullopt;
  }

  bool windowShown() const { return windowShown_; }

 private:
  template <typename Call>
  PluginCall made(bool confirm, Call call) {
    watch_.setPhase(confirm ? AllocationPhase::confirmedCall : AllocationPhase::cancelledCall);
    PluginCall result = call();
    watch_.setPhase(AllocationPhase::other);
    windowShown_ = windowShown_ || !result.dialog.titles.empty();
    return result;
  }

  // Vagrel's dialog confirmed on its defaults as it opened with them, the path held to the
  // oracle; then cancelled after typing, with a record it may not read.
  std::optional<Verdict> vagrelConfirmAndCancel(const std::string& where) {
    host_.reset({});
    DialogSeen seen;
    PluginCall call = made(true, [&] {
      return callPlugin(c_, host_, inVagrelDialog(seen, [&seen](DialogUser& u) {
                          seen.texts = u.parameterTexts();
                          seen.textsRead = true;
                          u.press(VK_RETURN);
                        }));
    });
    if (auto verdict = judgeCall(c_, host_, call, where)) return *verdict;
    std::string problem = verifyConfirmed(host_, call, seen, defaultTexts);
    if (!problem.empty()) return fail(nullptr, where + ", confirmed: " + problem);
    if (seen.initialTexts != defaultTexts)
      return fail(nullptr, where + ": the dialog opened with " + quoted(seen.initialTexts));
    DialogSeen cancelled;
    call = made(false, [&] {
      return callPluginWithRecord(c_, inaccessibleRecord(),
                                  inVagrelDialog(cancelled, [](DialogUser& u) {
                                    u.typeOver("77");
                                    u.press(VK_ESCAPE);
                                  }));
    });
    if (const auto breach = conventionBreach(call)) return breachVerdict(*breach, where);
    if (!call.dialog.error.empty())
      return fail(nullptr, where + ", cancelled: " + call.dialog.error);
    if (call.result)
      return fail(hostrule::resultTellsChange, where + ": a cancelled call gave true");
    return std::nullopt;
  }

  CheckContext& c_;
  AllocationWatch& watch_;
  GuardedHost host_;
  bool windowShown_ = false;
};

std::optional<Verdict> load(CheckContext& c, AllocationWatch& watch, int index) {
  watch.setPhase(AllocationPhase::load);
  auto verdict = loadPlugin(c, hostrule::noLeaks, "load " + std::to_string(index), index == 0);
  watch.setPhase(AllocationPhase::other);
  return verdict;
}

std::optional<Verdict> unload(CheckContext& c, AllocationWatch& watch, int index) {
  checking(hostrule::noLeaks);
  watch.setPhase(AllocationPhase::unload);
  c.plugin.reset();
  watch.setPhase(AllocationPhase::other);
  watch.modulesChanged();
  if (GetModuleHandleW(widen(c.moduleName).c_str()) != nullptr) {
    return fail(hostrule::noLeaks, "the library stayed loaded after FreeLibrary (load " +
                                       std::to_string(index) +
                                       "): it pins itself, or a thread of its own holds it");
  }
  return std::nullopt;
}

}  // namespace

Verdict lifecycle(CheckContext& c) {
  AllocationWatch watch(c.moduleName);
  RoundCalls calls(c, watch);
  const int loads = c.strict ? soakLoads : lifecycleLoads;
  const int pairs = (c.strict ? soakCalls : lifecycleCalls) / 2;
  // The soak's bound counts from here, after the rounds that fill what is made once.
  const int loadWarmUp = c.strict ? 10 : 0;
  const int pairWarmUp = c.strict ? 10 : 0;

  Rounds loadRounds(loads);
  ProcessMetrics loadBefore;
  for (int i = 0; i < loads; ++i) {
    if (i == loadWarmUp) loadBefore = measureProcess();
    if (auto verdict = load(c, watch, i)) return *verdict;
    checking(hostrule::nothingEscapes);
    if (auto verdict = calls.confirmAndCancel("load " + std::to_string(i))) return *verdict;
    if (auto verdict = unload(c, watch, i)) return *verdict;
    loadRounds.add(watch);
  }
  const ProcessMetrics loadAfter = loadRounds.each.back().metrics;

  // As many loads without a call tell the growth of the library's loading apart from that of
  // its calls; they are reported, the verdict rests on the loads with calls.
  Rounds bareLoads(loads + 1);
  bareLoads.each.push_back(loadRounds.each.back());
  for (int i = 0; i < loads; ++i) {
    if (auto verdict = load(c, watch, loads + i)) return *verdict;
    if (auto verdict = unload(c, watch, loads + i)) return *verdict;
    bareLoads.add(watch);
  }
  std::vector<PluginBlock> bareLeft;
  for (const PluginBlock& b : bareLoads.lastBlocks) {
    if (b.serial > bareLoads.each.front().allocations) bareLeft.push_back(b);
  }
  reportNote(std::to_string(loads) + " loads without a call: " +
             describeGrowth(bareLoads.each.front().metrics, bareLoads.each.back().metrics) + "; " +
             (bareLeft.empty() ? "no block of memory left"
                               : describeBlocks(bareLeft, loads, "load", calls.windowShown()) +
                                     ", never freed"));

  const std::uint64_t beforeOneLoad = watch.allocations();
  if (auto verdict = load(c, watch, 2 * loads)) return *verdict;
  Rounds pairRounds(pairs);
  ProcessMetrics pairBefore;
  for (int i = 0; i < pairs; ++i) {
    if (i == pairWarmUp) pairBefore = measureProcess();
    checking(hostrule::nothingEscapes);
    if (auto verdict = calls.confirmAndCancel("call " + std::to_string(2 * i) + " in one load"))
      return *verdict;
    pairRounds.add(watch);
  }
  const ProcessMetrics pairAfter = pairRounds.each.back().metrics;
  if (auto verdict = unload(c, watch, 2 * loads)) return *verdict;
  // What the load for the calls allocated, alive at its last call and after its unload.
  const auto ofOneLoad = [beforeOneLoad](const std::vector<PluginBlock>& blocks) {
    std::vector<PluginBlock> ours;
    for (const PluginBlock& b : blocks) {
      if (b.serial > beforeOneLoad) ours.push_back(b);
    }
    return ours;
  };
  const std::vector<PluginBlock> leftAtTheEnd = ofOneLoad(watch.liveBlocks());

  reportNote("counted by: blocks of memory, the plug-in's calls of " + watch.watched() +
             "; handles " + std::string(pairAfter.handleSource) + "; USER " + pairAfter.userSource +
             "; GDI " + pairAfter.gdiSource + "; private bytes " + pairAfter.privateSource);
  const std::string figures =
      std::to_string(loads) + " loads (confirm+cancel, unload): " +
      describeGrowth(loadRounds.each.front().metrics, loadAfter) + ", " +
      std::to_string(loadRounds.each.back().blocks) + " of the plug-in's " +
      std::to_string(loadRounds.each.back().allocations) + " blocks left; " +
      std::to_string(2 * pairs) +
      " calls in one load: " + describeGrowth(pairRounds.each.front().metrics, pairAfter) + ", " +
      std::to_string(ofOneLoad(pairRounds.lastBlocks).size()) + " of the plug-in's " +
      std::to_string(pairRounds.each.back().allocations - beforeOneLoad) +
      " blocks alive at the last call, " + std::to_string(leftAtTheEnd.size()) +
      " after the unload";

  std::string problem = growthInStep(loadRounds, "load", calls.windowShown());
  if (!problem.empty())
    return fail(hostrule::noLeaks, "over " + std::to_string(loads) + " loads, " + problem);
  problem = growthInStep(pairRounds, "confirmed and cancelled call", calls.windowShown());
  if (!problem.empty()) {
    // Whether what the calls kept was freed when the library went.
    std::size_t grown = 0, kept = 0;
    for (const PluginBlock& b : pairRounds.lastBlocks) {
      if (b.serial <= pairRounds.each.front().allocations) continue;
      ++grown;
      for (const PluginBlock& left : leftAtTheEnd) kept += left.serial == b.serial ? 1 : 0;
    }
    if (grown > 0) {
      problem += kept == 0 ? "; all of them freed only at the unload"
                           : "; " + std::to_string(kept) + " of them never freed";
    }
    return fail(hostrule::noLeaks, "within one load, " + problem);
  }
  if (c.strict) {
    problem = soakGrowth(loadBefore, loadAfter);
    if (!problem.empty())
      return fail(hostrule::noLeaks, "over the loads, " + problem + ": " + figures);
    problem = soakGrowth(pairBefore, pairAfter);
    if (!problem.empty())
      return fail(hostrule::noLeaks, "within one load, " + problem + ": " + figures);
  }
  return pass(figures);
}
