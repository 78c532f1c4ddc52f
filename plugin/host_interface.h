// The binary contract between the host modeller and the plug-in, and every rule a plug-in keeps.
//
// Who calls: the host calls the exported entry `_Xmodeler(window, ignored, host)` on its own
// thread; everything the plug-in does with `host` happens inside that call, on that thread.
// Who owns: the host owns the record, the counts, the vertex array, the cursor and the
// reference length. The plug-in writes no slot; it writes only the three position words of
// vertices it has just appended.
// When it reads: counts and the array address afresh at every use, never kept across a call
// into the host (any host call may grow or move the array); the cursor once, for the path's
// first vertex; the reference length once per axis. Nothing is kept after the entry returns.
// Calling convention: caller cleans the stack, arguments right to left, no context argument,
// both for the entry and for the host's functions. No host function's result is read.
//
// The rules below (namespace hostrule) are the contract in the words a host or a validator
// quotes when a plug-in breaks one; each slot's comment names the rules that concern it.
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

namespace hostrule {

// Each append is announced: reserveVertices(vertex count + 1) just before appendVertex(),
// reserveEdges(edge count + 1) just before appendEdge(). How much room the host makes is its own
// matter.
inline constexpr char reserveBeforeAppend[] = "reserve exactly one more element before each append";
// The array's address and the counts are read through the record after every host call.
inline constexpr char rereadAfterHostCall[] =
    "the vertex array may move on any host call and is read again after it";
inline constexpr char writeOnlyAppendedPositions[] =
    "the plug-in writes only the position words of the vertices it appended, and nothing else "
    "of the host's";
inline constexpr char edgesJoinExistingVertices[] = "edges join existing vertices";
inline constexpr char notifyOnceWhenChanged[] =
    "notifyModelChanged exactly once, after the last append, when the model changed, and never "
    "when it did not";
inline constexpr char resultTellsChange[] = "the result is true exactly when the model changed";
// A host that does not do what a call asks (an append that leaves the count as it was or moves
// it by more than one, a null array, a count that changes on a call that has no business
// changing it) is not to be trusted with another append.
inline constexpr char stopAfterHostFault[] =
    "once the host did not do what a call asked (an append left the count, a count changed on "
    "another call, the array is null), no further call but notifyModelChanged";
inline constexpr char leaveThreadAsFound[] =
    "the call leaves the host thread's x87 control word, MXCSR, locale, current folder, cursor "
    "and window procedures as it found them";
inline constexpr char nothingEscapes[] = "no exception or fault leaves the call";
inline constexpr char surviveRefusalsAndNullRecord[] =
    "a host that refuses appends (the count stays) and a null record are survived";
inline constexpr char noLeaks[] =
    "load, call, unload any number of times without leaking windows, handles, threads or memory";
inline constexpr char exportsEntry[] = "exports _Xmodeler (anything else is allowed)";
// The entry's calling convention, as the host calls it (see XmodelerEntry).
inline constexpr char callerCleansStack[] =
    "the entry is caller-cleans (__cdecl): the caller removes its three arguments, and EBX, ESI, "
    "EDI and EBP are kept";
inline constexpr char importsWhatXpHas[] =
    "imports nothing Windows XP SP3 lacks, and every DLL it imports exists";

}  // namespace hostrule

// A table of pointer-sized slots; slot n lies at byte n * sizeof(void*), so at 4n in the
// 32-bit library. Slots without a name are the host's and are never touched.
struct HostInterface {
  // Read afresh at every use: any host call may change them (rereadAfterHostCall).
  const std::int32_t* vertexCount;  // slot 0
  const std::int32_t* edgeCount;    // slot 1
  void* unusedSlots2to8[7];
  // Where the host keeps the array's current address: read again after every host call
  // (rereadAfterHostCall); only the position words of appended vertices are written
  // (writeOnlyAppendedPositions).
  HostVertex* const* vertexList;  // slot 9
  void* unusedSlots10to25[16];
  const double* referenceLength;  // slot 26: read once per axis
  const std::int32_t* cursorX;    // slot 27: the cursor, read once for the first vertex
  const std::int32_t* cursorY;    // slot 28
  const std::int32_t* cursorZ;    // slot 29
  void* unusedSlots30to98[69];
  // Just after reserveVertices(vertex count + 1) (reserveBeforeAppend). Afterwards the count is
  // one larger and the new vertex is the array's last; a host that refuses leaves the count as
  // it was (surviveRefusalsAndNullRecord, stopAfterHostFault).
  HostAction appendVertex;  // slot 99
  // Just after reserveEdges(edge count + 1) (reserveBeforeAppend); both indices name vertices
  // the model holds (edgesJoinExistingVertices).
  HostEdgeAppend appendEdge;  // slot 100
  void* unusedSlots101to102[2];
  HostReserve reserveVertices;  // slot 103: vertex count + 1, just before appendVertex
  HostReserve reserveEdges;     // slot 104: edge count + 1, just before appendEdge
  void* unusedSlot105;
  // Once after the last append when the model changed, never when it did not
  // (notifyOnceWhenChanged); the entry's result says the same (resultTellsChange).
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

// The plug-in's entry, exported undecorated as `_Xmodeler` (exportsEntry) and called
// caller-cleans (callerCleansStack): the host's window (the
// dialog's owner), a value the plug-in never reads, and the record, which may be null
// (surviveRefusalsAndNullRecord). Only the low byte of the result is defined: true when the model
// changed (resultTellsChange). The call leaves the thread as it found it (leaveThreadAsFound),
// lets nothing escape (nothingEscapes), and the library loads on Windows XP SP3 and later
// (importsWhatXpHas) and leaves nothing behind (noLeaks). The host does not enter it again before
// it returns.
using XmodelerEntry = bool(VAGREL_CALL*)(HostWindowHandle window, std::int32_t ignored,
                                         HostInterface* host);
