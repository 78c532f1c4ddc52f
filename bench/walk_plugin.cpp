// A plug-in for the host window's benchmark: no dialog, a random walk of a set number of
// vertices from the cursor through the record as a plug-in must build it, and the time it spent
// inside the host's notifyModelChanged.
#include <windows.h>

#include <cstdint>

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

extern "C" __declspec(dllexport) void setWalkVertices(std::int32_t vertices) { walkVertices = vertices; }

// Ticks of the performance counter: the whole call, and the host's notifyModelChanged in it.
extern "C" __declspec(dllexport) LONGLONG lastCallTicks() { return callTicks; }
extern "C" __declspec(dllexport) LONGLONG lastNotifyTicks() { return notifyTicks; }

// Steps of up to 100 units on each axis, from a fixed seed, so every run draws the same walk.
extern "C" __declspec(dllexport) bool VAGREL_CALL _Xmodeler(HWND, std::int32_t, HostInterface* host) {
  const LONGLONG start = now();
  std::uint32_t state = 2463534242u;
  const auto step = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::uint32_t>(state % 201u) - 100u;
  };
  std::uint32_t x = static_cast<std::uint32_t>(*host->cursorX);
  std::uint32_t y = static_cast<std::uint32_t>(*host->cursorY);
  std::uint32_t z = static_cast<std::uint32_t>(*host->cursorZ);
  for (std::int32_t i = 0; i < walkVertices; ++i) {
    host->reserveVertices(*host->vertexCount + 1);
    host->appendVertex();
    HostVertex& v = (*host->vertexList)[*host->vertexCount - 1];
    v.positionX = static_cast<std::int32_t>(x);
    v.positionY = static_cast<std::int32_t>(y);
    v.positionZ = static_cast<std::int32_t>(z);
    if (i > 0) {
      host->reserveEdges(*host->edgeCount + 1);
      host->appendEdge(*host->vertexCount - 2, *host->vertexCount - 1);
    }
    x += step();
    y += step();
    z += step();
  }
  const LONGLONG notifyStart = now();
  host->notifyModelChanged();
  const LONGLONG end = now();
  notifyTicks = end - notifyStart;
  callTicks = end - start;
  return true;
}
