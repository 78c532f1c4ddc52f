// The 32-bit figures, under Wine: the generator against the hand-inlined floor and the walk with
// no host, the real library called by a host with its dialog confirmed by keys, the time from
// the call to the dialog being visible, and the time of loading the library with its attach.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/plain_host_window.h"
#include "host/common/plugin_library.h"
#include "oracle/path_model.h"
#include "paired_ratio.h"
#include "path/random_path.h"
#include "reference_loops.h"
#include "vector_host.h"
#include "wine_timing.h"

namespace {

constexpr int repetitions = 5;
constexpr int pairs = 15;

// The seconds of one path, measured as one batch of about a million vertices, so that the
// clock's own cost does not count.
double timeBatch(VectorHost& host, std::int32_t vertices, const std::function<void()>& path) {
  const int batch = std::max(1, 1000000 / vertices);
  return secondsOf([&] {
           for (int j = 0; j < batch; ++j) {
             host.clear();
             path();
           }
         }) /
         batch;
}

PathParameters withVertices(std::int32_t n) { return {n, 100, 100, 100}; }

// The defaults "0.10" times the benchmark host's reference length of 1000.
oracle::Parameters withReferenceRanges(std::int32_t n) { return {n, {100, 100, 100}}; }

// The generator and its floor in alternating pairs (bench/paired_ratio.h), each with a host of
// its own grown once beforehand; the walk without a host as the median of a few batches.
void printLoopTable() {
  std::printf("%10s %14s %14s %14s %28s\n", "vertices", "generator", "floor", "no host",
              "generator/floor (quartiles)");
  for (std::int32_t n : {1000, 100000, 1000000, 10000000}) {
    VectorHost generatorHost, floorHost;
    const PathParameters p = withVertices(n);
    const auto generator = [&] { appendRandomPath(generatorHost.record(), p, benchmarkSeed); };
    const auto floor = [&] { handInlinedPath(floorHost.record(), p, benchmarkSeed); };
    generator();
    floor();
    const PairedRatio ratio = pairedRatio(
        n >= 10000000 ? 7 : pairs, [&] { return timeBatch(generatorHost, n, generator); },
        [&] { return timeBatch(floorHost, n, floor); });
    generatorHost.clear();
    floorHost.clear();
    std::vector<WalkPosition> out(static_cast<std::size_t>(n));
    std::vector<double> alone;
    for (int i = 0; i < repetitions; ++i) {
      alone.push_back(timeBatch(generatorHost, n, [&] { walkWithoutHost(out, p, benchmarkSeed); }));
    }
    const double perVertex = 1e9 / n;
    std::printf("%10d %11.2f ns %11.2f ns %11.2f ns %12.3f (%.3f-%.3f)\n", n,
                ratio.aSeconds * perVertex, ratio.bSeconds * perVertex, medianOf(alone) * perVertex,
                ratio.median, ratio.lower, ratio.upper);
    std::fflush(stdout);
  }
}

double loadLibraryMilliseconds() {
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    HMODULE library = nullptr;
    times.push_back(secondsOf([&] { library = LoadLibraryA("vagrel.dll"); }) * 1e3);
    if (library == nullptr) return -1;
    FreeLibrary(library);
  }
  return medianOf(times);
}

// The host functions of one call through the library, timed from the first reservation to the
// notification that follows the last append.
VectorHost* timedHost = nullptr;
std::optional<BenchClock::time_point> firstReserve;
std::optional<BenchClock::time_point> notified;
HostReserve vectorReserveVertices = nullptr;

void VAGREL_CALL timedReserveVertices(std::int32_t total) {
  if (!firstReserve) firstReserve = BenchClock::now();
  vectorReserveVertices(total);
}

void VAGREL_CALL timedNotify() { notified = BenchClock::now(); }

double nanosecondsPerVertex(std::int32_t vertices) {
  return millisecondsBetween(*firstReserve, *notified) * 1e6 / vertices;
}

// The host's side of a call: a window of its own that owns the dialog, the library loaded the
// way a host loads it, and the dialog answered from the keyboard.
class Caller {
 public:
  Caller() : library_(PluginLibrary::load(folderOf(moduleFile()) + L"vagrel.dll", problem_)) {}
  // Empty when the library is loaded with its entry and the window is there.
  std::wstring problem() const {
    if (!library_) return problem_.sentence;
    return window_.handle() == nullptr ? L"the benchmark host's window could not be made" : L"";
  }

  // Types the vertex count over the field's text and confirms by Enter.
  PluginCall call(HostInterface* record, std::int32_t vertices) {
    PluginCall call;
    DialogRun dialog = driver_.drive([&] { call = library_->call(window_.handle(), record, {}); },
                                     [vertices](DialogUser& user) {
                                       user.typeOver(std::to_string(vertices));
                                       user.press(VK_RETURN);
                                     });
    call.dialog = std::move(dialog);
    return call;
  }

 private:
  LoadProblem problem_;
  std::unique_ptr<PluginLibrary> library_;
  DialogDriver driver_;
  PlainHostWindow window_{L"benchmark host", {100, 100, 500, 400}};
};

// The path the host holds is the oracle's for one second of the call.
bool pathIsTheReferences(const VectorHost& host, const PluginCall& call, std::int32_t vertices) {
  std::vector<oracle::Position> path;
  for (std::int32_t i = 0; i < host.vertexCount; ++i) {
    const HostVertex& v = host.vertexArray[i];
    path.push_back({v.positionX, v.positionY, v.positionZ});
  }
  const oracle::Parameters parameters = withReferenceRanges(vertices);
  return static_cast<std::int32_t>(path.size()) == vertices &&
         path.front() == oracle::Position{0, 0, 0} &&
         !oracle::seedsMatchingPath(path, parameters.ranges, call.clock.firstSeed(),
                                    call.clock.lastSeed())
              .empty();
}

}  // namespace

int main() {
  std::printf(
      "32-bit path loops: the generator and its floor timed in %d alternating pairs (7 for 10^7),\n"
      "each ratio a pair's own; the walk without a host the median of %d\n",
      pairs, repetitions);
  printLoopTable();

  const double loadMs = loadLibraryMilliseconds();
  if (loadMs < 0) {
    std::printf("error: vagrel.dll could not be loaded\n");
    return 1;
  }
  std::printf("\nLoadLibrary with the attach: %.3f ms (median of 20)\n", loadMs);

  constexpr std::int32_t vertices = 1000000;
  Caller caller;
  if (const std::wstring problem = caller.problem(); !problem.empty()) {
    std::printf("error: vagrel.dll could not be called: %ls\n", problem.c_str());
    return 1;
  }
  VectorHost host;
  host.referenceLength = 1000.0;  // the dialog's "0.10" gives the floor's ranges of 100
  HostInterface record = host.record();
  vectorReserveVertices = record.reserveVertices;
  record.reserveVertices = timedReserveVertices;
  record.notifyModelChanged = timedNotify;
  timedHost = &host;

  // The floor runs through the same record, timing wrapper included, right after each call:
  // each call and its floor are a pair.
  std::vector<double> visible, perVertex, floor, ratios;
  for (int i = 0; i < repetitions; ++i) {
    host.clear();
    firstReserve.reset();
    notified.reset();
    const PluginCall call = caller.call(&record, vertices);
    if (!call.result || !call.dialog.error.empty() || !notified ||
        !pathIsTheReferences(host, call, vertices)) {
      std::printf("error: the call did not add the oracle's path (result %d, %d vertices%s%s)\n",
                  call.result ? 1 : 0, host.vertexCount, call.dialog.error.empty() ? "" : ", ",
                  call.dialog.error.c_str());
      return 1;
    }
    visible.push_back(static_cast<double>(call.dialog.untilVisible.count()) / 1e3);
    perVertex.push_back(nanosecondsPerVertex(vertices));

    host.clear();
    firstReserve.reset();
    handInlinedPath(record, withVertices(vertices), benchmarkSeed);
    record.notifyModelChanged();
    floor.push_back(nanosecondsPerVertex(vertices));
    ratios.push_back(perVertex.back() / floor.back());
  }

  std::printf("vagrel.dll, %d vertices, dialog confirmed by keys (median of %d):\n", vertices,
              repetitions);
  std::printf("  call to dialog visible: %.1f ms\n", medianOf(visible));
  std::printf(
      "  path through the library: %.2f ns/vertex; hand-inlined floor in this host: %.2f "
      "ns/vertex; ratio of each call to its floor: median %.3f (%.3f-%.3f)\n",
      medianOf(perVertex), medianOf(floor), medianOf(ratios), quantileOf(ratios, 0.25),
      quantileOf(ratios, 0.75));
  return 0;
}
