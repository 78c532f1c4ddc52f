// A plug-in for the host window's benchmark: no dialog, a random path of a set number of
// vertices from the cursor made by the library's own generator, and the time it spent inside the
// host's notifyModelChanged.
#include <windows.h>

#include <cstdint>

#include "path/random_path.h"
#include "plugin/host_interface.h"

namespace {

std::int32_t walkVertices = 1000;
LONGLONG callTicks = 0;
LONGLONG notifyTicks = 0;

LONGLONG now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

}  // namespace

extern "C" __declspec(dllexport) void setWalkVertices(std::int32_t vertices) {
  walkVertices = vertices;
}

// Ticks of the performance counter: the whole call, and the host's notifyModelChanged in it.
extern "C" __declspec(dllexport) LONGLONG lastCallTicks() { return callTicks; }
extern "C" __declspec(dllexport) LONGLONG lastNotifyTicks() { return notifyTicks; }

// The library's own path generator, without its dialog: ranges of 100 on each axis and a fixed
// seed, so every run draws the same path.
extern "C" __declspec(dllexport) bool VAGREL_CALL
    _Xmodeler(HWND, std::int32_t, HostInterface* host) {
  const LONGLONG start = now();
  appendRandomPath(*host, {walkVertices, 100, 100, 100}, 1000000000);
  const LONGLONG notifyStart = now();
  host->notifyModelChanged();
  const LONGLONG end = now();
  notifyTicks = end - notifyStart;
  callTicks = end - start;
  return true;
}
