// The 32-bit figures, under Wine: the generator against the hand-inlined floor and the walk with
// no host, the real library called by a host with its dialog confirmed by keys, the time from
// the call to the dialog being visible, and the time of loading the library with its attach.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "path/random_path.h"
#include "tests/fixtures/plugin_host.h"
#include "reference_loops.h"
#include "vector_host.h"
#include "wine_timing.h"

namespace {

constexpr int repetitions = 5;

// Median seconds of one path, after one path that grows the host's storage. Short paths are
// timed in batches of about a million vertices, so that the clock's own cost does not count.
double timePath(VectorHost& host, std::int32_t vertices, const std::function<void()>& path) {
  path();
  const int batch = std::max(1, 1000000 / vertices);
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const LONGLONG start = now();
    for (int j = 0; j < batch; ++j) {
      host.clear();
      path();
    }
    times.push_back(seconds(now() - start) / batch);
  }
  return median(times);
}

PathParameters withVertices(std::int32_t n) { return {n, 100, 100, 100}; }

void printLoopTable() {
  std::printf("%10s %14s %14s %14s %18s\n", "vertices", "generator", "floor", "no host",
              "generator/floor");
  for (std::int32_t n : {1000, 100000, 1000000, 10000000}) {
    VectorHost host;
    const PathParameters p = withVertices(n);
    std::vector<WalkPosition> out(static_cast<std::size_t>(n));
    const double generator = timePath(host, n, [&] { appendRandomPath(host.record, p, benchmarkSeed); });
    const double floor = timePath(host, n, [&] { handInlinedPath(host.record, p, benchmarkSeed); });
    const double alone = timePath(host, n, [&] { walkWithoutHost(out, p, benchmarkSeed); });
    const double perVertex = 1e9 / n;
    std::printf("%10d %11.2f ns %11.2f ns %11.2f ns %18.3f\n", n, generator * perVertex,
                floor * perVertex, alone * perVertex, generator / floor);
  }
}

double loadLibraryMilliseconds() {
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    const LONGLONG start = now();
    HMODULE library = LoadLibraryA("vagrel.dll");
    const LONGLONG stop = now();
    if (library == nullptr) return -1;
    FreeLibrary(library);
    times.push_back(seconds(stop - start) * 1e3);
  }
  return median(times);
}

// The host functions of one call through the library, timed from the first reservation to the
// notification that follows the last append.
VectorHost* timedHost = nullptr;
LONGLONG firstReserve = 0;
LONGLONG notified = 0;
HostReserve vectorReserveVertices = nullptr;

void VAGREL_CALL timedReserveVertices(std::int32_t total) {
  if (firstReserve == 0) firstReserve = now();
  vectorReserveVertices(total);
}

void VAGREL_CALL timedNotify() { notified = now(); }

LONGLONG dialogShown = 0;

LRESULT CALLBACK onActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && dialogShown == 0) {
    char title[64] = {};
    GetWindowTextA(reinterpret_cast<HWND>(wParam), title, sizeof title);
    if (std::string(title) == dialogTitle) dialogShown = now();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int main() {
  std::printf("32-bit path loops (median of %d)\n", repetitions);
  printLoopTable();

  const double loadMs = loadLibraryMilliseconds();
  if (loadMs < 0) {
    std::printf("error: vagrel.dll could not be loaded\n");
    return 1;
  }
  std::printf("\nLoadLibrary with the attach: %.3f ms (median of 20)\n", loadMs);

  constexpr std::int32_t vertices = 1000000;
  PluginHost caller;
  VectorHost host;
  HostInterface record = host.record;
  vectorReserveVertices = record.reserveVertices;
  record.reserveVertices = timedReserveVertices;
  record.notifyModelChanged = timedNotify;
  timedHost = &host;
  HHOOK hook = SetWindowsHookExA(WH_CBT, onActivation, nullptr, GetCurrentThreadId());

  DialogScript script;
  script.steps = {[](DialogSession& s) { s.clearFocusedField(); },
                  [](DialogSession& s) { s.type(std::to_string(vertices)); },
                  [](DialogSession& s) { s.pressKey(VK_RETURN); }};
  // The floor runs through the same record, timing wrapper included, after each call.
  std::vector<double> visible, perVertex, floor;
  for (int i = 0; i < repetitions; ++i) {
    host.clear();
    firstReserve = notified = dialogShown = 0;
    const LONGLONG start = now();
    const CallOutcome outcome = caller.call(script, &record);
    if (!outcome.result || host.vertexCount != vertices || dialogShown == 0 || notified == 0) {
      std::printf("error: the call did not add the path (result %d, %d vertices)\n",
                  outcome.result ? 1 : 0, host.vertexCount);
      UnhookWindowsHookEx(hook);
      return 1;
    }
    visible.push_back(seconds(dialogShown - start) * 1e3);
    perVertex.push_back(seconds(notified - firstReserve) * 1e9 / vertices);

    host.clear();
    firstReserve = 0;
    handInlinedPath(record, withVertices(vertices), benchmarkSeed);
    record.notifyModelChanged();
    floor.push_back(seconds(notified - firstReserve) * 1e9 / vertices);
  }
  UnhookWindowsHookEx(hook);

  std::printf("vagrel.dll, %d vertices, dialog confirmed by keys (median of %d):\n", vertices, repetitions);
  std::printf("  call to dialog visible: %.1f ms\n", median(visible));
  std::printf("  path through the library: %.2f ns/vertex; hand-inlined floor in this host: %.2f ns/vertex; ratio %.3f\n",
              median(perVertex), median(floor), median(perVertex) / median(floor));
  return 0;
}
