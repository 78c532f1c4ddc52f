// A stand-in plug-in for the host window's tests: no dialog, a fixed answer, a fixed path.
#include <windows.h>

#include <cstdint>

#include "plugin/host_interface.h"

namespace {
bool confirm = true;
std::int32_t pathVertices = 3;
HWND lastWindow = nullptr;
}  // namespace

extern "C" __declspec(dllexport) void setFakeAnswer(bool confirmDialog, std::int32_t vertices) {
  confirm = confirmDialog;
  pathVertices = vertices;
}

extern "C" __declspec(dllexport) HWND lastOwnerWindow() { return lastWindow; }

// Vertex i of the path lies at the cursor + (i, 2i, -i), through the record as a plug-in must.
extern "C" __declspec(dllexport) bool VAGREL_CALL _Xmodeler(HWND window, std::int32_t, HostInterface* host) {
  lastWindow = window;
  if (!confirm) return false;
  for (std::int32_t i = 0; i < pathVertices; ++i) {
    host->reserveVertices(*host->vertexCount + 1);
    host->appendVertex();
    HostVertex& v = (*host->vertexList)[*host->vertexCount - 1];
    v.positionX = *host->cursorX + i;
    v.positionY = *host->cursorY + 2 * i;
    v.positionZ = *host->cursorZ - i;
    if (i > 0) {
      host->reserveEdges(*host->edgeCount + 1);
      host->appendEdge(*host->vertexCount - 2, *host->vertexCount - 1);
    }
  }
  host->notifyModelChanged();
  return true;
}
