// The host's side of the model: arrays that move, hosts that refuse or misbehave, extreme host
// values and a null record. Each case is one confirmed call; a fault of the plug-in shows as a
// broken rule, or as a crash on one of the host's no-access pages.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "checks.h"
#include "vagrel_user.h"

namespace {

// One case of a run: the label used in verdicts, the texts typed, the host's settings and whether
// the host keeps its side. Cases that leave `side` out get HostSide::kept.
struct HostCase {
  const char* what;
  Texts texts;  // typed with --vagrel
  HostSettings settings;
  HostSide side = HostSide::kept;  // broken: the host breaks its side, and survival is owed
};

// Runs the cases; the number of vertices the plug-in added, or a failed verdict.
std::optional<Verdict> runCases(CheckContext& c, const std::vector<HostCase>& cases,
                                std::int64_t& vertices, std::string& shown) {
  // A single GuardedHost serves every case. Each case's settings go to confirmedCall together with
  // this host.
  GuardedHost host;
  for (const HostCase& hostCase : cases) {
    PluginCall call;
    // A verdict from confirmedCall ends the run at that case, and no later case is called. By then
    // `vertices` already holds the sum of the earlier cases.
    if (auto verdict = confirmedCall(c, host, hostCase.settings, hostCase.texts, hostCase.what,
                                     &call, hostCase.side)) {
      return verdict;
    }
    // This adds to `vertices` rather than setting it, so the caller must start it at 0. It is an
    // int64 because it is a sum over many calls, each of which may add many vertices.
    vertices += host.verticesAdded();
    // This is overwritten on every case, so after the run it tells what the last case's call
    // showed.
    shown = windowsShown(call);
  }
  return std::nullopt;
}

// Settings for a host that already holds a model of the given vertex and edge counts, with the
// cursor at `cursor`. Every other setting keeps its default.
HostSettings withModel(std::int32_t vertices, std::int32_t edges,
                       std::array<std::int32_t, 3> cursor) {
  HostSettings settings;
  settings.existingVertices = vertices;
  settings.existingEdges = edges;
  settings.cursor = cursor;
  return settings;
}

// This takes the settings by value and returns the changed copy. `plain` and `model` stay as they
// were for the cases that use them unmoved.
HostSettings movingEveryCall(HostSettings settings) {
  settings.movesOnEveryCall = true;
  return settings;
}

}  // namespace

// Nine confirmed calls that alternate between an empty model and a model of 5 vertices. Exactly
// two cases use movingEveryCall, which is the "two calls" the pass message names.
Verdict movingArrays(CheckContext& c) {
  checking(hostrule::nothingEscapes);  // a stale or stray access is told by the page it hit
  const HostSettings plain;
  // A model of 5 vertices and 3 edges, with a cursor that has a negative coordinate.
  const HostSettings model = withModel(5, 3, {-40, 17, 900});
  const std::vector<HostCase> cases = {
      {"empty model", defaultTexts, plain},
      {"empty model", {"200", "1", "0.5", "0"}, plain},
      {"a model of 5 vertices", {"37", "-0.5", "3", "0.001"}, model},
      {"a model of 5 vertices", {"2", "0.10", "0.10", "0.10"}, model},
      {"empty model", {"1", "5", "5", "5"}, plain},
      {"a model of 5 vertices", {"0", "5", "5", "5"}, model},
      {"empty model", {"64", "0", "0", "0"}, plain},
      {"the array moving on every call", {"50", "0.2", "0.2", "0.2"}, movingEveryCall(plain)},
      {"the array moving on every call, a model of 5 vertices", defaultTexts,
       movingEveryCall(model)},
  };
  // This is passed to runCases, which only adds to it.
  std::int64_t vertices = 0;
  std::string shown;
  if (auto verdict = runCases(c, cases, vertices, shown)) return *verdict;
  // The vagrel clause appears only when c.vagrel is set. `shown` reports the last case's windows.
  return pass(std::to_string(cases.size()) + " calls, " + std::to_string(vertices) +
              " vertices added; each reservation (and in two calls every host call) moved the "
              "array to a new block and made the old one inaccessible" +
              (c.vagrel ? "; every path the oracle's" : "") + "; the plug-in " + shown);
}

// Each refusal point in appendsRefusedFrom and edgeAppendsRefusedFrom becomes cases with a host
// that refuses appends from that one on. All cases type the same texts.
Verdict failingHost(CheckContext& c) {
  checking(hostrule::nothingEscapes);
  std::vector<HostCase> cases;
  std::vector<std::string> names;
  // The names are built in one order: vertex refusals first, then edge refusals. The edge case i
  // therefore finds its name at names[appendsRefusedFrom.size() + i].
  for (const std::int32_t& from : appendsRefusedFrom)
    names.push_back("vertex appends refused from the " + ordinals(&from, 1) + " on");
  for (const std::int32_t& from : edgeAppendsRefusedFrom)
    names.push_back("edge appends refused from the " + ordinals(&from, 1) + " on");
  const Texts texts = {"20", "0.25", "0.5", "0.75"};
  // Each vertex refusal point runs twice, once on an empty model and once on a model of 4 vertices
  // and 2 edges. Three refusal points would give six cases here.
  for (std::size_t i = 0; i < appendsRefusedFrom.size(); ++i) {
    for (std::int32_t existing : {0, 4}) {
      HostSettings settings = withModel(existing, existing > 0 ? 2 : 0, {0, 0, 0});
      settings.appendFailsFrom = appendsRefusedFrom[i];
      // The case keeps a c_str() pointer into `names`. `names` is complete before the first
      // pointer is taken and is not changed afterwards, so the pointers stay valid while `cases`
      // is used.
      cases.push_back({names[i].c_str(), texts, settings});
    }
  }
  for (std::size_t i = 0; i < edgeAppendsRefusedFrom.size(); ++i) {
    // Edge refusals are tried only on the model of 4 vertices and 2 edges, once per refusal point.
    HostSettings settings = withModel(4, 2, {0, 0, 0});
    settings.edgeAppendFailsFrom = edgeAppendsRefusedFrom[i];
    cases.push_back({names[appendsRefusedFrom.size() + i].c_str(), texts, settings});
  }
  std::int64_t vertices = 0;
  std::string shown;
  if (auto verdict = runCases(c, cases, vertices, shown)) return *verdict;
  return pass(
      std::to_string(cases.size()) + " calls with a host that refuses vertex appends from the " +
      ordinals(appendsRefusedFrom.data(), appendsRefusedFrom.size()) +
      " on, or edge appends from the " +
      ordinals(edgeAppendsRefusedFrom.data(), edgeAppendsRefusedFrom.size()) +
      " on: no call after a refusal, the notification and the result as the model "
      "changed; " +
      std::to_string(vertices) + " vertices added" + (c.vagrel ? ", every path the oracle's" : ""));
}

// This check does not use runCases. Every fault case resets the one host and calls the plug-in
// confirmed, and each call is judged as one where the host broke its side.
Verdict hostFaults(CheckContext& c) {
  checking(hostrule::nothingEscapes);
  GuardedHost host;
  struct FaultCase {
    const char* what;
    HostFault fault;
    // The ordinal of the call at which the fault comes, as the label says: 3 for "the 3rd append".
    std::int32_t at;
  };
  const FaultCase faults[] = {
      {"the 1st append adds two vertices", HostFault::appendAddsTwo, 1},
      {"the 3rd append adds two vertices", HostFault::appendAddsTwo, 3},
      {"the vertex list is null after the 1st append", HostFault::listNullAfterAppend, 1},
      {"the vertex list is null after the 4th append", HostFault::listNullAfterAppend, 4},
      {"the 1st edge reservation adds a vertex", HostFault::edgeReservationAddsVertex, 1},
      {"the 3rd edge reservation adds a vertex", HostFault::edgeReservationAddsVertex, 3},
      {"the 1st edge reservation adds an edge", HostFault::edgeReservationAddsEdge, 1},
      {"the 2nd edge reservation adds an edge", HostFault::edgeReservationAddsEdge, 2},
      {"the 2nd vertex reservation adds an edge", HostFault::vertexReservationAddsEdge, 2},
      {"the call begins with 3 vertices and a null vertex list", HostFault::listNullFromStart, 1},
  };
  // This counts the faults that actually happened at the plug-in's calls, as host.faulted() tells
  // after each call.
  int happened = 0;
  for (const FaultCase& f : faults) {
    // Every fault case starts from 3 vertices and 1 edge, with the array moving on every call. One
    // fault and its ordinal are set per case.
    HostSettings settings = withModel(3, 1, {11, -12, 13});
    settings.movesOnEveryCall = true;
    settings.fault = f.fault;
    settings.faultAt = f.at;
    // The host is reused, so each case's settings must be applied before its call.
    host.reset(settings);
    const PluginCall call = callPlugin(c, host, confirmByEnter());
    // HostSide::broken means only survival is owed. judgeCall is asked to hold the plug-in to no
    // more than that.
    if (auto verdict = judgeCall(c, host, call, f.what, HostSide::broken)) return *verdict;
    // Even a call that passed the judge fails if its dialog reported an error; it is told as an
    // unanswered window.
    if (!call.dialog.error.empty()) return unansweredWindow(call, f.what);
    // A host that begins faulty is there whatever the plug-in does.
    if (f.fault != HostFault::listNullFromStart) happened += host.faulted() ? 1 : 0;
  }
  // If the plug-in made none of the calls a fault is tied to, nothing was tested, and the check is
  // skipped rather than passed.
  if (happened == 0) {
    return skip(
        "the plug-in made no call that these faults come at (it added no vertex or edge when "
        "confirmed), so none of them happened");
  }
  // The denominator is 10 − 1 = 9 because the null-list-from-start case is never counted. A pass
  // therefore reads, for example, "4 of 9".
  return pass(std::to_string(happened) + " of " + std::to_string(std::size(faults) - 1) +
              " host faults happened at the plug-in's calls (an append adding two vertices, a "
              "null vertex list after an append, a reservation adding a vertex or an edge), and "
              "a call began with vertices and a null vertex list; the array moving on every "
              "call: after each, no further call but notifyModelChanged, no write outside the "
              "array");
}

Verdict extremeHost(CheckContext& c) {
  checking(hostrule::nothingEscapes);
  // `top` and `bottom` place cursor coordinates at the int32 extremes or a few steps inside them.
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  // Settings for an empty model with the given reference length, cursor and vertex limit. The
  // limit caps how many vertices the host takes, whatever count is typed.
  const auto limited = [](double referenceLength, std::array<std::int32_t, 3> cursor,
                          std::int32_t limit) {
    HostSettings settings;
    settings.referenceLength = referenceLength;
    settings.cursor = cursor;
    settings.vertexLimit = limit;
    return settings;
  };
  // Where no count can grow: the model's last vertices (edges) are the array's, and a total of
  // count + 1 is out of 32-bit reach. No array holds that many vertices: the host breaks its
  // side, and owes the plug-in no more than survival.
  const auto atLimit = [](bool vertices) {
    // `vertices` picks which count starts at its limit. The conditional yields the flag itself, so
    // only that flag is set.
    HostSettings settings = withModel(3, 1, {5, 6, 7});
    (vertices ? settings.verticesAtLimit : settings.edgesAtLimit) = true;
    return settings;
  };
  // The NaN and infinite reference lengths come from these.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Twenty-four cases. Only the last two, the counts at their limit, are marked HostSide::broken.
  const std::vector<HostCase> cases = {
      {"999999999999999 vertices",
       {"999999999999999", "0.10", "0.10", "0.10"},
       limited(1000, {0, 0, 0}, 3000)},
      {"2147483647 vertices", {"2147483647", "1", "1", "1"}, limited(1000, {0, 0, 0}, 2500)},
      {"4294967297 vertices", {"4294967297", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
      {"2147483648 vertices", {"2147483648", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
      {"reference length 2^30 - 1",
       {"300", "1", "-1", "0.5"},
       limited(1073741823.0, {0, 0, 0}, 1000)},
      {"reference length 2^30", {"300", "1", "-1", "-1"}, limited(1073741824.0, {0, 0, 0}, 1000)},
      {"reference length 715827882",
       {"300", "-1", "1", "0"},
       limited(715827882.0, {0, 0, 0}, 1000)},
      {"reference length 715827883",
       {"300", "-1", "-1", "1"},
       limited(715827883.0, {0, 0, 0}, 1000)},
      {"reference length 2^31", {"300", "1", "-1", "2"}, limited(2147483648.0, {0, 0, 0}, 1000)},
      {"ratios beyond 2^32", {"300", "4.3e9", "1e308", "+INF"}, limited(1.0, {0, 0, 0}, 1000)},
      {"ratios beyond the doubles",
       {"300", "-1E400", "+NAN", "1e-400"},
       limited(1.0, {0, 0, 0}, 1000)},
      {"the cursor at the int32 edges",
       {"500", "1", "1", "1"},
       limited(1073741823.0, {top - 10, bottom + 10, top}, 1000)},
      {"the cursor at the int32 edges",
       {"500", "-1", "-1", "-1"},
       limited(715827882.0, {top, bottom, 0}, 1000)},
      {"the cursor at the int32 edges",
       {"500", "1e-6", "-1e-6", "0.5"},
       limited(2147483647.0, {top - 1, bottom + 1, bottom}, 1000)},
      {"a million vertices asked, 2000 taken",
       {"1000000", "1", "1", "1"},
       limited(1000, {0, 0, 0}, 2000)},
      {"leading zeros", {"0000002", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
      {"reference length 0", defaultTexts, limited(0.0, {bottom, top, 0}, 100)},
      {"reference length -1000", defaultTexts, limited(-1000.0, {0, 0, 0}, 100)},
      {"reference length 1e-300", defaultTexts, limited(1e-300, {0, 0, 0}, 100)},
      {"reference length 123.456", defaultTexts, limited(123.456, {0, 0, 0}, 100)},
      {"reference length NaN", defaultTexts, limited(nan, {0, 0, 0}, 100)},
      {"reference length infinite", defaultTexts, limited(infinity, {0, 0, 0}, 100)},
      {"the vertex count at the int32 limit", defaultTexts, atLimit(true), HostSide::broken},
      {"the edge count at the int32 limit", defaultTexts, atLimit(false), HostSide::broken},
  };
  std::int64_t vertices = 0;
  std::string shown;
  // With --vagrel the texts are typed and every path is the oracle's; a NaN or infinite length
  // has no oracle of its own beyond the contract.
  std::vector<HostCase> run = cases;
  if (c.vagrel) {
    run.erase(std::remove_if(
                  run.begin(), run.end(),
                  [](const HostCase& h) { return !std::isfinite(h.settings.referenceLength); }),
              run.end());
  }
  if (auto verdict = runCases(c, run, vertices, shown)) return *verdict;
  // The count comes from `run`, not `cases`. The NaN-and-infinite clause is written only when
  // those cases ran.
  return pass(std::to_string(run.size()) +
              " calls with the cursor at the int32 edges, reference lengths of 0, negative, "
              "tiny, huge" +
              std::string(c.vagrel ? "" : ", NaN and infinite") +
              ", hosts that fill up and counts at the int32 limit: " + std::to_string(vertices) +
              " vertices added" +
              (c.vagrel ? ", every path the oracle's (texts typed as in each case)" : ""));
}

Verdict nullRecord(CheckContext& c) {
  // The rule checked here differs from the nothingEscapes rule of the checks above.
  checking(hostrule::surviveRefusalsAndNullRecord);
  GuardedHost host;
  // The same confirmed call with a record before and after each call with a null one: whatever
  // the null-record call began (a guard against re-entry, say) must have ended with it.
  const auto recordCall = [&](const std::string& where, PluginCall& call) {
    // Every call with a record starts from a host with default settings, so the baseline call and
    // the calls after it are comparable.
    host.reset({});
    call = callPlugin(c, host, confirmByEnter());
    if (auto verdict = judgeCall(c, host, call, where)) return verdict;
    // Every return of the lambda must have the same type, so the verdict is wrapped in
    // std::optional.
    if (!call.dialog.error.empty()) return std::optional(unansweredWindow(call, where));
    return std::optional<Verdict>();
  };
  // `before` is the baseline that each call following a null record must match.
  PluginCall before;
  if (auto verdict = recordCall("the call before the null records", before)) return *verdict;
  const auto told = [](const PluginCall& call) {
    return windowsShown(call) + " and returned " + (call.result ? "true" : "false");
  };
  // The null record is tried twice: once confirmed by Enter and once cancelled by Escape. Each try
  // is followed by a call with a record.
  for (const auto& [what, user] :
       {std::pair{"confirmed", confirmByEnter()}, std::pair{"cancelled", cancelByEscape()}}) {
    // This call has no host and a null record. Its first test is whether it broke a calling
    // convention.
    const PluginCall call = callPluginWithRecord(c, nullptr, user);
    if (const auto breach = conventionBreach(call)) return breachVerdict(*breach, what);
    // With no record, no model can have changed, so a result of true fails even if the call was
    // confirmed.
    if (call.result) {
      return fail(hostrule::resultTellsChange,
                  std::string("a call with a null record, ") + what +
                      ", returned true, but no model can have changed");
    }
    PluginCall after;
    const std::string where = std::string("the call after a null record, ") + what;
    if (auto verdict = recordCall(where, after)) return *verdict;
    // For example, if the baseline showed one window and returned true but the later call shows
    // none and returns false, the null-record call left some state set.
    if (after.dialog.titles.size() != before.dialog.titles.size() ||
        after.result != before.result) {
      return fail(hostrule::surviveRefusalsAndNullRecord,
                  where + ", " + told(after) + "; the same call before it " + told(before) +
                      ": the plug-in did not end the state of the call with the null record (a "
                      "guard against re-entry left set, say), and every later call is refused");
    }
  }
  return pass(
      "a null record, confirmed and cancelled: no fault, result false; the call with a "
      "record after each as before them");
}
