// The binary contract between the host modeller and the plug-in.
//
// Who calls: the host calls the exported entry `_Xmodeler(window, ignored, host)` on its own
// thread; everything the plug-in does with `host` happens inside that call.
// Who owns: the host owns the record, the counts, the vertex array, the cursor and the
// reference length. The plug-in writes no slot; it writes only the three position words of
// vertices it has just appended.
// When it reads: counts and the array address afresh at every use, never kept across a call
// into the host (any host call may grow or move the array); the cursor once, for the path's
// first vertex; the reference length once per axis. Nothing is kept after the entry returns.
// Calling convention: caller cleans the stack, arguments right to left, no context argument,
// both for the entry and for the host's functions. No host function's result is read.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VAGREL_CALL __cdecl
#else
#define VAGREL_CALL
#endif

// The host's vertex record, packed in the vertex array. Bytes 0-19 are the host's own.
struct HostVertex {
  std::uint8_t hostData[20];
  std::int32_t positionX;
  std::int32_t positionY;
  std::int32_t positionZ;
};
static_assert(sizeof(HostVertex) == 32);
static_assert(offsetof(HostVertex, positionX) == 20);
static_assert(offsetof(HostVertex, positionY) == 24);
static_assert(offsetof(HostVertex, positionZ) == 28);

using HostAction = void(VAGREL_CALL*)();
using HostEdgeAppend = void(VAGREL_CALL*)(std::int32_t firstVertex, std::int32_t secondVertex);
using HostReserve = void(VAGREL_CALL*)(std::int32_t total);

// A table of pointer-sized slots; slot n lies at byte n * sizeof(void*), so at 4n in the
// 32-bit library. Slots without a name are the host's and are never touched.
struct HostInterface {
  const std::int32_t* vertexCount;  // slot 0
  const std::int32_t* edgeCount;    // slot 1
  void* unusedSlots2to8[7];
  HostVertex* const* vertexList;  // slot 9: where the host keeps the array's current address
  void* unusedSlots10to25[16];
  const double* referenceLength;  // slot 26
  const std::int32_t* cursorX;    // slot 27
  const std::int32_t* cursorY;    // slot 28
  const std::int32_t* cursorZ;    // slot 29
  void* unusedSlots30to98[69];
  HostAction appendVertex;    // slot 99
  HostEdgeAppend appendEdge;  // slot 100
  void* unusedSlots101to102[2];
  HostReserve reserveVertices;  // slot 103
  HostReserve reserveEdges;     // slot 104
  void* unusedSlot105;
  HostAction notifyModelChanged;  // slot 106
};

namespace hostslot {
constexpr std::size_t offsetOf(std::size_t slot) { return slot * sizeof(void*); }
}  // namespace hostslot

static_assert(offsetof(HostInterface, vertexCount) == hostslot::offsetOf(0));
static_assert(offsetof(HostInterface, edgeCount) == hostslot::offsetOf(1));
static_assert(offsetof(HostInterface, vertexList) == hostslot::offsetOf(9));
static_assert(offsetof(HostInterface, referenceLength) == hostslot::offsetOf(26));
static_assert(offsetof(HostInterface, cursorX) == hostslot::offsetOf(27));
static_assert(offsetof(HostInterface, cursorY) == hostslot::offsetOf(28));
static_assert(offsetof(HostInterface, cursorZ) == hostslot::offsetOf(29));
static_assert(offsetof(HostInterface, appendVertex) == hostslot::offsetOf(99));
static_assert(offsetof(HostInterface, appendEdge) == hostslot::offsetOf(100));
static_assert(offsetof(HostInterface, reserveVertices) == hostslot::offsetOf(103));
static_assert(offsetof(HostInterface, reserveEdges) == hostslot::offsetOf(104));
static_assert(offsetof(HostInterface, notifyModelChanged) == hostslot::offsetOf(106));
static_assert(sizeof(HostInterface) == hostslot::offsetOf(107));

#if defined(_WIN32) && !defined(_WIN64)
// The shipping library: the byte offsets the host was built against.
static_assert(sizeof(void*) == 4);
static_assert(offsetof(HostInterface, vertexList) == 36);
static_assert(offsetof(HostInterface, referenceLength) == 104);
static_assert(offsetof(HostInterface, cursorX) == 108);
static_assert(offsetof(HostInterface, cursorZ) == 116);
static_assert(offsetof(HostInterface, appendVertex) == 396);
static_assert(offsetof(HostInterface, appendEdge) == 400);
static_assert(offsetof(HostInterface, reserveVertices) == 412);
static_assert(offsetof(HostInterface, reserveEdges) == 416);
static_assert(offsetof(HostInterface, notifyModelChanged) == 424);
#endif

// The host's window handle: the platform's HWND (the same type where windows.h is included).
using HostWindowHandle = struct HWND__*;

// The plug-in's entry, exported undecorated as `_Xmodeler`: the host's window (the dialog's
// owner), a value the plug-in never reads, and the record. Only the low byte of the result is
// defined: true when a path was added, false when the user cancelled.
using XmodelerEntry = bool(VAGREL_CALL*)(HostWindowHandle window, std::int32_t ignored,
                                         HostInterface* host);
