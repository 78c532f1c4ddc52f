// The cost of a path: the generator beside a hand-inlined loop with the same draws, writes and
// host calls (the floor the calling contract allows), and beside the walk with no host at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "paired_ratio.h"
#include "path/random_path.h"
#include "reference_loops.h"
#include "vector_host.h"

namespace {

constexpr PathParameters parameters{0, 100, 100, 100};  // vertexTotal set per run

PathParameters withVertices(std::int64_t n) {
  PathParameters p = parameters;
  p.vertexTotal = static_cast<std::int32_t>(n);
  return p;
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
    appendRandomPath(host.record(), p, benchmarkSeed);
    allocations = pluginAllocations();
  });
  state.counters["plugin allocations/path"] = static_cast<double>(allocations);
}

void handInlinedFloor(benchmark::State& state) {
  VectorHost host;
  const PathParameters p = withVertices(state.range(0));
  timePaths(state, host, [&] { handInlinedPath(host.record(), p, benchmarkSeed); });
}

void noHost(benchmark::State& state) {
  VectorHost host;
  const PathParameters p = withVertices(state.range(0));
  std::vector<WalkPosition> out(static_cast<std::size_t>(state.range(0)));
  timePaths(state, host, [&] {
    walkWithoutHost(out, p, benchmarkSeed);
    benchmark::DoNotOptimize(out.data());
  });
}

// Registered size by size, so that the three loops of one size run next to each other.
void registerBenchmarks() {
  for (std::int64_t vertices : {1000, 100000, 1000000, 10000000}) {
    for (auto [name, function] :
         {std::pair{"generator", &generator}, std::pair{"handInlinedFloor", &handInlinedFloor},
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
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      nsPerVertex[vertices][kind] = seconds * 1e9 / static_cast<double>(vertices);
      if (run.counters.count("plugin allocations/path") != 0) {
        allocations[vertices] = run.counters.at("plugin allocations/path");
      }
    }
  }
  std::map<long, std::map<std::string, double>> nsPerVertex;
  std::map<long, double> allocations;
};

// The generator against its floor in alternating pairs (bench/paired_ratio.h), each side with a
// host of its own grown once beforehand. Short paths are timed in batches of about a million
// vertices.
PairedRatio generatorOverFloor(std::int64_t vertices) {
  VectorHost generatorHost, floorHost;
  const PathParameters p = withVertices(vertices);
  const auto batch = std::max<std::int64_t>(1, 1000000 / vertices);
  const auto timed = [batch](VectorHost& host, const std::function<void()>& path) {
    return secondsOf([&] {
             for (std::int64_t j = 0; j < batch; ++j) {
               host.clear();
               path();
             }
           }) /
           static_cast<double>(batch);
  };
  const auto generatorPath = [&] { appendRandomPath(generatorHost.record(), p, benchmarkSeed); };
  const auto floorPath = [&] { handInlinedPath(floorHost.record(), p, benchmarkSeed); };
  generatorPath();
  floorPath();
  return pairedRatio(
      vertices >= 10000000 ? 4 : 8, [&] { return timed(generatorHost, generatorPath); },
      [&] { return timed(floorHost, floorPath); });
}

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nThe generator and its floor timed in alternating pairs (16; 8 for 10^7), each ratio from "
      "two pairs\nin opposite orders; the walk without a host and the allocations from Google "
      "Benchmark above.\n");
  std::printf("%10s %14s %14s %14s %28s %16s\n", "vertices", "generator", "floor", "no host",
              "generator/floor (quartiles)", "plugin allocs");
  for (auto& [vertices, row] : reporter.nsPerVertex) {
    if (row.count("noHost") == 0) continue;
    const PairedRatio ratio = generatorOverFloor(vertices);
    const double perVertex = 1e9 / static_cast<double>(vertices);
    std::printf("%10ld %11.2f ns %11.2f ns %11.2f ns %12.3f (%.3f-%.3f) %16.0f\n", vertices,
                ratio.aSeconds * perVertex, ratio.bSeconds * perVertex, row["noHost"], ratio.median,
                ratio.lower, ratio.upper, reporter.allocations[vertices]);
    std::fflush(stdout);
  }
  auto& rows = reporter.nsPerVertex;
  if (rows.count(1000) != 0 && rows.count(10000000) != 0) {
    std::printf("generator per-vertex cost, 10^7 against 10^3 vertices: %.3f\n",
                rows[10000000]["generator"] / rows[1000]["generator"]);
  }
  return 0;
}
