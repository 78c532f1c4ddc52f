/*
 * Implements the recording host: the function pointers in `record` are static callbacks that log
 * each call in `calls` and update the fixture's own counts and arrays. The callbacks receive no
 * host pointer, so they reach the instance through the file-level activeHost. The constructor sets
 * it and the destructor clears it, so the newest instance receives every callback. Vertex storage
 * comes from whole pages: each growth copies into a fresh block and makes the previous block
 * inaccessible, so a stale vertex pointer faults instead of reading old data. All blocks are freed
 * only in the destructor.
 */
#include "recording_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

RecordingHost* activeHost = nullptr;

// Failure on either platform is turned into std::bad_alloc.
void* allocatePages(std::size_t bytes) {
#if defined(_WIN32)
  void* p = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (p == nullptr) throw std::bad_alloc();
#else
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#endif
  return p;
}

void makeInaccessible(void* address, std::size_t bytes) {
#if defined(_WIN32)
  DWORD old = 0;
  VirtualProtect(address, bytes, PAGE_NOACCESS, &old);
#else
  mprotect(address, bytes, PROT_NONE);
#endif
}

// VirtualFree with MEM_RELEASE takes size 0 and frees the whole reservation. Only munmap needs
// `bytes`.
void releasePages(void* address, std::size_t bytes) {
#if defined(_WIN32)
  (void)bytes;
  VirtualFree(address, 0, MEM_RELEASE);
#else
  munmap(address, bytes);
#endif
}

}  // namespace

struct HostCallbacks {
  // Reserving grows the array only when `total` exceeds capacity, and never forces a move.
  static void VAGREL_CALL reserveVertices(std::int32_t total) {
    RecordingHost& h = *activeHost;
    h.calls.push_back({HostCall::ReserveVertices, total});
    if (total > h.capacity_) h.growTo(total, false);
  }
  static void VAGREL_CALL appendVertex() {
    RecordingHost& h = *activeHost;
    h.calls.push_back({HostCall::AppendVertex});
    // appendCalls_ counts every call, even those that no longer grow. With stopGrowingAtAppend 2,
    // calls 0 and 1 add vertices, and calls from 2 on are only recorded.
    const bool grows = h.stopGrowingAtAppend < 0 || h.appendCalls_ < h.stopGrowingAtAppend;
    ++h.appendCalls_;
    if (!grows) return;
    // With moveOnAppend set, every growing append moves the array even when capacity is spare.
    if (h.moveOnAppend || h.vertexCount + 1 > h.capacity_) h.growTo(h.vertexCount + 1, h.moveOnAppend);
    HostVertex& v = h.vertices[h.vertexCount++];
    std::memset(&v, RecordingHost::hostByte, sizeof v);
  }
  static void VAGREL_CALL reserveEdges(std::int32_t total) {
    activeHost->calls.push_back({HostCall::ReserveEdges, total});
  }
  static void VAGREL_CALL appendEdge(std::int32_t first, std::int32_t second) {
    RecordingHost& h = *activeHost;
    h.calls.push_back({HostCall::AppendEdge, first, second});
    // Indices are stored as given, without checking them against vertexCount.
    h.edges.emplace_back(first, second);
    ++h.edgeCount;
  }
  static void VAGREL_CALL notifyModelChanged() {
    activeHost->calls.push_back({HostCall::NotifyModelChanged});
  }
};

RecordingHost::RecordingHost() {
  record.vertexCount = &vertexCount;
  record.edgeCount = &edgeCount;
  record.vertexList = &vertices;
  record.referenceLength = &referenceLength;
  record.cursorX = &cursorX;
  record.cursorY = &cursorY;
  record.cursorZ = &cursorZ;
  record.appendVertex = &HostCallbacks::appendVertex;
  record.appendEdge = &HostCallbacks::appendEdge;
  record.reserveVertices = &HostCallbacks::reserveVertices;
  record.reserveEdges = &HostCallbacks::reserveEdges;
  record.notifyModelChanged = &HostCallbacks::notifyModelChanged;
  activeHost = this;
}

RecordingHost::~RecordingHost() {
  for (const Block& b : blocks_) releasePages(b.address, b.bytes);
  activeHost = nullptr;
}

// Capacity at least doubles: from capacity 4, total 5 gives 8, and from 0, total 1 gives 1. A
// forced move with `total` within capacity keeps the same capacity in a new block.
void RecordingHost::growTo(std::int32_t total, bool forceMove) {
  if (total <= capacity_ && !forceMove) return;
  const std::int32_t newCapacity = total > capacity_ ? std::max(total, capacity_ * 2) : capacity_;
  const std::size_t bytes = static_cast<std::size_t>(newCapacity) * sizeof(HostVertex);
  auto* fresh = static_cast<HostVertex*>(allocatePages(bytes));
  if (vertexCount > 0) std::memcpy(fresh, vertices, static_cast<std::size_t>(vertexCount) * sizeof(HostVertex));
  // Only the block just replaced needs protecting; each earlier one was protected when it was
  // replaced.
  if (!blocks_.empty()) makeInaccessible(blocks_.back().address, blocks_.back().bytes);
  blocks_.push_back({fresh, bytes});
  vertices = fresh;
  capacity_ = newCapacity;
}

void RecordingHost::addVertex(Position p) {
  growTo(vertexCount + 1, false);
  HostVertex& v = vertices[vertexCount++];
  // The whole vertex, including hostData, is filled with hostByte first; then only the three
  // position fields are overwritten.
  std::memset(&v, hostByte, sizeof v);
  v.positionX = p[0];
  v.positionY = p[1];
  v.positionZ = p[2];
}

void RecordingHost::addEdge(std::int32_t first, std::int32_t second) {
  edges.emplace_back(first, second);
  ++edgeCount;
}

Position RecordingHost::position(std::int32_t index) const {
  // Indices outside 0 to vertexCount - 1 throw instead of reading stale or unmapped memory.
  if (index < 0 || index >= vertexCount) throw std::out_of_range("vertex index");
  const HostVertex& v = vertices[index];
  return {v.positionX, v.positionY, v.positionZ};
}

// True only when every hostData byte of every current vertex still equals hostByte, meaning the
// plugin wrote none of them.
bool RecordingHost::hostBytesIntact() const {
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    for (std::uint8_t b : vertices[i].hostData) {
      if (b != hostByte) return false;
    }
  }
  return true;
}
