// The cost of a path: the generator beside a hand-inlined loop with the same draws, writes and
// host calls (the floor the calling contract allows), and beside the walk with no host at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "path/random_path.h"
#include "vector_host.h"

namespace {

constexpr std::uint32_t seed = 1000000000;
constexpr PathParameters parameters{0, 100, 100, 100};  // vertexTotal set per run

PathParameters withVertices(std::int64_t n) {
  PathParameters p = parameters;
  p.vertexTotal = static_cast<std::int32_t>(n);
  return p;
}

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The same walk written out by hand against the same host: nothing between the draws, the
// writes and the four host calls per vertex.
void handInlinedPath(const HostInterface& host, PathParameters p) {
  std::uint64_t state = seed;
  auto offset = [&state](std::int32_t r) -> std::int32_t {
    if (r == 0) return 0;
    state = state * 0x0000015A00004E35ULL + 1;
    const auto draw = static_cast<std::int32_t>((state >> 32) & 0x7FFFFFFF);
    return draw % (2 * r) - r;
  };
  const std::int32_t rx = limitRange(p.rangeX), ry = limitRange(p.rangeY), rz = limitRange(p.rangeZ);
  host.reserveVertices(*host.vertexCount + 1);
  host.appendVertex();
  HostVertex* first = *host.vertexList + (*host.vertexCount - 1);
  first->positionX = *host.cursorX;
  first->positionY = *host.cursorY;
  first->positionZ = *host.cursorZ;
  for (std::int32_t i = 1; i < p.vertexTotal; ++i) {
    const std::int32_t ox = offset(rx), oy = offset(ry), oz = offset(rz);
    host.reserveVertices(*host.vertexCount + 1);
    host.appendVertex();
    const std::int32_t n = *host.vertexCount;
    HostVertex* v = *host.vertexList + (n - 1);
    v->positionX = saturate(std::int64_t{v[-1].positionX} + ox);
    v->positionY = saturate(std::int64_t{v[-1].positionY} + oy);
    v->positionZ = saturate(std::int64_t{v[-1].positionZ} + oz);
    host.reserveEdges(*host.edgeCount + 1);
    const std::int32_t m = *host.vertexCount;
    host.appendEdge(m - 2, m - 1);
  }
}

struct Position {
  std::int32_t x, y, z;
};

// The walk alone, into memory the loop owns: what the path costs without any host.
void walkWithoutHost(std::vector<Position>& out, PathParameters p) {
  std::uint64_t state = seed;
  auto offset = [&state](std::int32_t r) -> std::int32_t {
    if (r == 0) return 0;
    state = state * 0x0000015A00004E35ULL + 1;
    const auto draw = static_cast<std::int32_t>((state >> 32) & 0x7FFFFFFF);
    return draw % (2 * r) - r;
  };
  out[0] = {0, 0, 0};
  for (std::int32_t i = 1; i < p.vertexTotal; ++i) {
    const Position& prev = out[static_cast<std::size_t>(i - 1)];
    out[static_cast<std::size_t>(i)] = {saturate(std::int64_t{prev.x} + offset(p.rangeX)),
                                        saturate(std::int64_t{prev.y} + offset(p.rangeY)),
                                        saturate(std::int64_t{prev.z} + offset(p.rangeZ))};
  }
}

template <typename Body>
void timePaths(benchmark::State& state, VectorHost& host, Body body) {
  body();  // grows the host's storage once, outside the measurement
  for (auto _ : state) {
    host.clear();
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}

void generator(benchmark::State& state) {
  VectorHost host;
  const PathParameters p = withVertices(state.range(0));
  std::size_t allocations = 0;
  timePaths(state, host, [&] {
    resetPluginAllocations();
    appendRandomPath(host.record, p, seed);
    allocations = pluginAllocations();
  });
  state.counters["plugin allocations/path"] = static_cast<double>(allocations);
}

void handInlinedFloor(benchmark::State& state) {
  VectorHost host;
  const PathParameters p = withVertices(state.range(0));
  timePaths(state, host, [&] { handInlinedPath(host.record, p); });
}

void noHost(benchmark::State& state) {
  VectorHost host;
  const PathParameters p = withVertices(state.range(0));
  std::vector<Position> out(static_cast<std::size_t>(state.range(0)));
  timePaths(state, host, [&] {
    walkWithoutHost(out, p);
    benchmark::DoNotOptimize(out.data());
  });
}

// Registered size by size, so that the three loops of one size run next to each other.
void registerBenchmarks() {
  for (std::int64_t vertices : {1000, 100000, 1000000, 10000000}) {
    for (auto [name, function] : {std::pair{"generator", &generator},
                                  std::pair{"handInlinedFloor", &handInlinedFloor},
                                  std::pair{"noHost", &noHost}}) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(vertices)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

// Keeps every run's figures so that the ratios come from this one run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median of each; without, each run itself.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      const std::string name = run.run_name.str();
      const auto slash = name.find('/');
      const std::string kind = name.substr(0, slash);
      const long vertices = std::stol(name.substr(slash + 1));
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      nsPerVertex[vertices][kind] = seconds * 1e9 / static_cast<double>(vertices);
      if (run.counters.count("plugin allocations/path") != 0) {
        allocations[vertices] = run.counters.at("plugin allocations/path");
      }
    }
  }
  std::map<long, std::map<std::string, double>> nsPerVertex;
  std::map<long, double> allocations;
};

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%10s %14s %14s %14s %18s %16s\n", "vertices", "generator", "floor", "no host",
              "generator/floor", "plugin allocs");
  for (auto& [vertices, row] : reporter.nsPerVertex) {
    if (row.count("generator") == 0 || row.count("handInlinedFloor") == 0 || row.count("noHost") == 0) continue;
    std::printf("%10ld %11.2f ns %11.2f ns %11.2f ns %18.3f %16.0f\n", vertices, row["generator"],
                row["handInlinedFloor"], row["noHost"], row["generator"] / row["handInlinedFloor"],
                reporter.allocations[vertices]);
  }
  auto& rows = reporter.nsPerVertex;
  if (rows.count(1000) != 0 && rows.count(10000000) != 0) {
    std::printf("generator per-vertex cost, 10^7 against 10^3 vertices: %.3f\n",
                rows[10000000]["generator"] / rows[1000]["generator"]);
  }
  return 0;
}
