// The 32-bit figures, under Wine: the generator against the hand-inlined floor and the walk with
// no host; the real library called by a host with its dialog confirmed by keys, each call's path
// against the floor made beside it in the same call; the time from the call to the dialog being
// visible, and the time of loading the library with its attach.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/import_redirect.h"
#include "host/common/plain_host_window.h"
#include "host/common/plugin_clock.h"
#include "host/common/plugin_library.h"
#include "oracle/path_model.h"
#include "paired_ratio.h"
#include "path/random_path.h"
#include "reference_loops.h"
#include "vector_host.h"
#include "wine_timing.h"

namespace {

constexpr int repetitions = 5;
// Each ratio comes from two pairs, one in each order (bench/paired_ratio.h).
constexpr int ratios = 8;
// Each of the library's pairs is one call with its dialog, a single path of each side: twice as
// many as the loops' batches, which time about a million vertices each, for a median as steady.
constexpr int callRatios = 16;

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
        n >= 10000000 ? ratios / 2 : ratios, [&] { return timeBatch(generatorHost, n, generator); },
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

// A path through the library is timed from its reading of the clock, which seeds the path right
// before the first host call, to the notification after the last host call. Nothing wraps the
// host's per-vertex functions, so the library calls the same host code as the floor does.
//
// Its floor makes the same path on a host of its own within the same call, right next to the
// library's path: alternately while the library reads its clock, just before its path, and right
// after the call returns. The two sides of a pair thus run after the same dialog, one right after
// the other, as the loops' pairs do.
std::optional<BenchClock::time_point> pathStart;
std::optional<BenchClock::time_point> notified;
using Time64 = std::int64_t(__cdecl*)(std::int64_t*);
Time64 shownTime64 = nullptr;
std::function<void()> onClockRead;

std::int64_t __cdecl timedTime64(std::int64_t* out) {
  const std::int64_t second = shownTime64(out);
  if (onClockRead) onClockRead();
  pathStart = BenchClock::now();
  return second;
}

void VAGREL_CALL timedNotify() { notified = BenchClock::now(); }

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
  HMODULE module() const { return library_->module(); }

  // Types the vertex count over the field's text and confirms by Enter; `afterwards` runs on the
  // host's thread right after the library returns, while the driver still watches the call, as
  // it watches the library's own path.
  PluginCall call(HostInterface* record, std::int32_t vertices,
                  const std::function<void()>& afterwards) {
    PluginCall call;
    DialogRun dialog = driver_.drive(
        [&] {
          call = library_->call(window_.handle(), record, {});
          afterwards();
        },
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

// The path the host holds is `expected`, vertex for vertex.
bool holdsPath(const VectorHost& host, const std::vector<oracle::Position>& expected) {
  if (host.vertexCount != static_cast<std::int32_t>(expected.size())) return false;
  for (std::int32_t i = 0; i < host.vertexCount; ++i) {
    const HostVertex& v = host.vertexArray[i];
    if (oracle::Position{v.positionX, v.positionY, v.positionZ} !=
        expected[static_cast<std::size_t>(i)]) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  std::printf(
      "32-bit path loops: the generator and its floor timed in %d alternating pairs (%d for "
      "10^7),\n"
      "each ratio from two pairs in opposite orders; the walk without a host the median of %d\n",
      2 * ratios, ratios, repetitions);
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
  // The library is shown the benchmark's seed as the current second, so that its path is the
  // floor's, draw for draw; the reading of it starts the library's time.
  const PluginClock clock(caller.module(), benchmarkSeed);
  const ImportRedirect timedClock(caller.module(), "msvcrt.dll", "_time64",
                                  reinterpret_cast<const void*>(&timedTime64));
  if (!timedClock.active()) {
    std::printf("error: vagrel.dll does not read the clock through msvcrt's _time64\n");
    return 1;
  }
  shownTime64 = reinterpret_cast<Time64>(const_cast<void*>(timedClock.original()));
  VectorHost host, floorHost;
  host.referenceLength = 1000.0;  // the dialog's "0.10" gives the floor's ranges of 100
  HostInterface record = host.record();
  record.notifyModelChanged = timedNotify;
  const std::vector<oracle::Position> oraclePath =
      oracle::path(withReferenceRanges(vertices), {0, 0, 0}, benchmarkSeed);

  double floorSeconds = 0;
  const auto floor = [&] {
    floorHost.clear();
    floorSeconds = secondsOf([&] {
      handInlinedPath(floorHost.record(), withVertices(vertices), benchmarkSeed);
      floorHost.record().notifyModelChanged();
    });
  };
  // One pair: a call, the library's seconds and the floor's.
  std::vector<double> visible;
  std::string failure;
  const auto callPair = [&](bool libraryFirst) {
    if (!failure.empty()) return TimedPair{1, 1};
    host.clear();
    pathStart.reset();
    notified.reset();
    onClockRead = libraryFirst ? std::function<void()>() : floor;
    const PluginCall call = caller.call(&record, vertices, [&] {
      if (libraryFirst) floor();
    });
    onClockRead = nullptr;
    if (!call.result || !call.dialog.error.empty() || !pathStart || !notified ||
        !holdsPath(host, oraclePath) || !holdsPath(floorHost, oraclePath)) {
      failure = "the call and its floor did not both make the oracle's path (result " +
                std::to_string(call.result ? 1 : 0) + ", " + std::to_string(host.vertexCount) +
                " vertices, the floor's " + std::to_string(floorHost.vertexCount) +
                (call.dialog.error.empty() ? "" : ", " + call.dialog.error) + ")";
      return TimedPair{1, 1};
    }
    visible.push_back(static_cast<double>(call.dialog.untilVisible.count()) / 1e3);
    return TimedPair{millisecondsBetween(*pathStart, *notified) * 1e-3, floorSeconds};
  };
  callPair(true);  // not counted: it grows both hosts' storage
  visible.clear();
  const PairedRatio ratio = pairedRatio(callRatios, callPair);
  if (!failure.empty()) {
    std::printf("error: %s\n", failure.c_str());
    return 1;
  }

  const double perVertex = 1e9 / vertices;
  std::printf(
      "vagrel.dll, %d vertices, dialog typed and confirmed by keys, %d calls, each with the floor "
      "beside its path\n(before and after it in turn; each ratio from two calls):\n",
      vertices, 2 * callRatios);
  std::printf("  call to dialog visible: %.1f ms (median)\n", medianOf(visible));
  std::printf(
      "  path through the library: %.2f ns/vertex; floor beside it: %.2f ns/vertex (medians)\n",
      ratio.aSeconds * perVertex, ratio.bSeconds * perVertex);
  std::printf("  library/floor: median %.3f (quartiles %.3f-%.3f)\n", ratio.median, ratio.lower,
              ratio.upper);
  return 0;
}
