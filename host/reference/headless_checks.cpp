/*
 * Checks one headless plug-in call and the path it left in the model. Each check gives an empty
 * text when all is well and otherwise one message for the user. The checks go from the call itself
 * to its effect: whether the call was made and kept the host contract, whether its result fits the
 * key that closed the dialog, whether the added vertices and edges fit the oracle's counts, and
 * which clock seconds could have seeded the path.
 */
#include "host/reference/headless_checks.h"

#include <algorithm>
#include <vector>

#include "host/common/clock_second.h"
#include "host/common/text.h"
#include "oracle/path_model.h"
#include "oracle/text_model.h"

namespace {

std::string counted(std::int64_t count, const char* one, const char* many) {
  // counted(1, "vertex", "vertices") gives "1 vertex", while 0 and 2 take the plural.
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

oracle::Parameters parametersOf(const std::array<std::string, 4>& texts, double referenceLength) {
  return oracle::convertTexts(texts[0], texts[1], texts[2], texts[3], referenceLength);
}

std::string breachesText(const HostCallCounts& counts) {
  std::string problems;
  for (const ContractBreach& breach : counts.breaches) {
    if (!problems.empty()) problems += "; ";
    problems.append("\"").append(breach.rule).append("\" (").append(breach.what).append(")");
  }
  const auto more = counts.breachCount - static_cast<std::int64_t>(counts.breaches.size());
  // breaches holds only some of the breachCount breaches: with 5 counted and 3 kept, the text ends
  // with "; 2 more".
  if (more > 0) problems += "; " + std::to_string(more) + " more";
  return problems;
}

}  // namespace

RunFailure callProblem(const PluginCall& call, bool secondShown) {
  if (!call.made) {
    // An unmade call means either that there is no plug-in or that the plug-in could not be shown
    // a chosen second; only the first case takes exitPluginUnusable.
    if (!secondShown) return {"there is no plug-in to call", exitPluginUnusable};
    return {"the plug-in reads no clock the host can set, so it cannot be shown a chosen second"};
  }
  if (!call.hostCalls.breaches.empty())
    return {"the plug-in broke the host contract: " + breachesText(call.hostCalls)};
  // Contract breaches are reported before a host memory shortfall, and the shortfall is put down
  // to the request rather than the plug-in.
  if (call.hostOutOfMemory()) {
    return {
        narrow(memoryShortfall(call)) + " (the plug-in did nothing wrong; ask for fewer vertices)",
        exitProgramFailed};
  }
  return {};
}

std::string vagrelResultProblem(const PluginCall& call, bool cancelled) {
  // Escape must leave the result false and Enter must make it true.
  if (cancelled && call.result) return "the plug-in reported a changed model after Escape";
  if (!cancelled && !call.result) return "the plug-in reported a cancelled dialog after Enter";
  return {};
}

std::string pathProblem(const HostModel& model, const PluginCall& call,
                        const std::array<std::string, 4>& texts) {
  const oracle::Parameters parameters = parametersOf(texts, model.referenceLength);
  // A total of 0 or 1 still expects one vertex and no edge; a total of 10 expects 10 vertices and
  // 9 edges.
  const std::int32_t expected = parameters.vertexTotal <= 1 ? 1 : parameters.vertexTotal;
  const std::int32_t added = call.model.verticesAdded, edgesAdded = call.model.edgesAdded;
  if (added != expected || edgesAdded != expected - 1) {
    return "the plug-in added " + counted(added, "vertex", "vertices") + " and " +
           counted(edgesAdded, "edge", "edges") + " for a vertex count of \"" + texts[0] +
           "\" (expected " + std::to_string(expected) + " and " + std::to_string(expected - 1) +
           ")";
  }
  for (std::int32_t i = call.model.verticesBefore; i < model.vertexCount; ++i) {
    if (!model.hostBytesIntact(i))
      return "the plug-in wrote into the host's own bytes 0-19 of vertex " + std::to_string(i);
  }
  for (std::int32_t j = 0; j < edgesAdded; ++j) {
    const ModelEdge edge = model.edges()[static_cast<std::size_t>(call.model.edgesBefore + j)];
    // Edge j of this call must join added vertex j to the one after it, so the edges chain the
    // path in order.
    if (edge.first != call.model.verticesBefore + j || edge.second != edge.first + 1) {
      return "edge " + std::to_string(call.model.edgesBefore + j) +
             " does not join two consecutive path vertices";
    }
  }
  if (model.position(call.model.verticesBefore) != model.cursor())
    return "the path does not start at the 3D cursor";
  return {};
}

std::string seedProblem(const HostModel& model, const PluginCall& call,
                        const std::array<std::string, 4>& texts, PathSeed& seed) {
  const oracle::Parameters parameters = parametersOf(texts, model.referenceLength);
  const std::optional<std::int64_t> secondRead = pathSecond(call);
  // With a second the plug-in read, the search covers that one second; otherwise it covers the
  // seconds from before the call to after it.
  const std::int64_t first = secondRead.value_or(call.clock.before);
  const std::int64_t last = secondRead.value_or(call.clock.after);
  seed.second = secondRead;
  std::vector<oracle::Position> path;
  path.reserve(static_cast<std::size_t>(call.model.verticesAdded));
  for (std::int32_t i = call.model.verticesBefore; i < model.vertexCount; ++i) {
    const ModelPosition p = model.position(i);
    path.push_back({p.x, p.y, p.z});
  }
  // Seeds are the seconds' low 32 bits; the call lasted a few seconds at most.
  const auto low = [](std::int64_t second) {
    // Casting through uint64 keeps the low 32 bits: second 2^32 + 5 gives seed 5.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(second));
  };
  const std::vector<std::uint32_t> seeds =
      oracle::seedsMatchingPath(path, parameters.ranges, low(first), low(last));
  if (seeds.empty()) {
    std::string ranges;
    for (std::int32_t range : parameters.ranges) {
      ranges += (ranges.empty() ? "" : ", ") +
                std::to_string(std::clamp(range, oracle::smallestRange, oracle::largestRange));
    }
    return "the path matches no clock second from " + std::to_string(first) + " to " +
           std::to_string(last) + (secondRead ? ", the one the plug-in read," : "") +
           " with step ranges " + ranges + " (within the window the generator keeps them in)";
  }
  // The unsigned difference gives the seed's offset from the first second, even across a 32-bit
  // wrap: first 1000 and seed 1002 give second 1002.
  if (!seed.second) seed.second = first + static_cast<std::int64_t>(seeds.front() - low(first));
  seed.text = std::to_string(*seed.second) + " (" + utcText(*seed.second) + ")";
  if (seeds.size() > 1) {
    seed.text += " or a later one up to " +
                 std::to_string(first + static_cast<std::int64_t>(seeds.back() - low(first))) +
                 " (this path does not tell them apart)";
  }
  return {};
}
