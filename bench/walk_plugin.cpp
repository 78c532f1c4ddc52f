// A plug-in for the host window's benchmark: no dialog, a random path of a set number of
// vertices from the cursor made by the library's own generator, and the time it spent inside the
// host's notifyModelChanged.
#include <windows.h>

#include <chrono>
#include <cstdint>

#include "path/random_path.h"
#include "plugin/host_interface.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int32_t walkVertices = 1000;
std::int64_t callNanoseconds = 0;
std::int64_t notifyNanoseconds = 0;

std::int64_t nanoseconds(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

}  // namespace

extern "C" __declspec(dllexport) void setWalkVertices(std::int32_t vertices) {
  walkVertices = vertices;
}

// The whole call, and the host's notifyModelChanged in it.
extern "C" __declspec(dllexport) std::int64_t lastCallNanoseconds() { return callNanoseconds; }
extern "C" __declspec(dllexport) std::int64_t lastNotifyNanoseconds() { return notifyNanoseconds; }

// The library's own path generator, without its dialog: ranges of 100 on each axis and a fixed
// seed, so every run draws the same path.
extern "C" __declspec(dllexport) bool VAGREL_CALL
    _Xmodeler(HWND, std::int32_t, HostInterface* host) {
  const Clock::time_point start = Clock::now();
  appendRandomPath(*host, {walkVertices, 100, 100, 100}, 1000000000);
  const Clock::time_point notifyStart = Clock::now();
  host->notifyModelChanged();
  const Clock::time_point end = Clock::now();
  notifyNanoseconds = nanoseconds(end - notifyStart);
  callNanoseconds = nanoseconds(end - start);
  return true;
}
