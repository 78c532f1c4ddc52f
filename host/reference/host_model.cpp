/*
 * Keeps the model's vertices in one raw array that grows by doubling, and its edges in a vector.
 * History is a stack of Change entries (done_) with a redo stack (undone_). beginChange pushes an
 * entry with the counts at that moment, and endChange keeps or drops it. Undo moves the appended
 * tail into the entry's held Contents and redo copies it back; a clear swaps the whole contents
 * into its entry. Each entry carries a state number drawn from lastState_, so the saved check
 * compares numbers, not contents.
 */
#include "host/reference/host_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr std::int32_t firstCapacity = 16;

// Doubles from at least firstCapacity until it reaches `needed` or passes half the int32 range, so
// the doubling never overflows; the result is never below `needed`. For example current 0, needed
// 20 gives 16, then 32, and returns 32; current 16, needed 1000 returns 1024.
std::int32_t grownCapacity(std::int32_t current, std::int32_t needed) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max() / 2;
  std::int32_t capacity = std::max(current, firstCapacity);
  while (capacity < needed && capacity <= largest) capacity *= 2;
  return std::max(capacity, needed);
}

}  // namespace

// Only the live array is freed here; arrays held by history entries belong to their Contents'
// unique_ptr.
HostModel::~HostModel() { delete[] vertexList; }

void HostModel::reserveVertices(std::int32_t total) {
  if (total <= vertexCapacity_) return;
  const std::int32_t capacity = grownCapacity(vertexCapacity_, total);
  // If this allocation throws, the old array, count and capacity are untouched. Every growth moves
  // the array, so vertexList changes.
  auto* moved = new HostVertex[static_cast<std::size_t>(capacity)];
  if (vertexCount > 0) {
    std::memcpy(moved, vertexList, sizeof(HostVertex) * static_cast<std::size_t>(vertexCount));
  }
  delete[] vertexList;
  vertexList = moved;
  vertexCapacity_ = capacity;
}

void HostModel::appendVertex() {
  // A full count is treated as running out of memory, which also keeps vertexCount + 1 from
  // overflowing.
  if (vertexCount == std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
  reserveVertices(vertexCount + 1);
  HostVertex& vertex = vertexList[vertexCount];
  stampHostBytes(vertex);
  vertex.positionX = 0;
  vertex.positionY = 0;
  vertex.positionZ = 0;
  ++vertexCount;
}

void HostModel::reserveEdges(std::int32_t total) {
  // A total of zero or less, or one already covered, reserves nothing.
  if (total <= 0 || static_cast<std::size_t>(total) <= edges_.capacity()) return;
  // Geometric, like the vertices: std::vector::reserve would give exactly `total` and make
  // one-more-at-a-time reservations quadratic.
  edges_.reserve(
      static_cast<std::size_t>(grownCapacity(static_cast<std::int32_t>(edges_.capacity()), total)));
}

bool HostModel::appendEdge(std::int32_t first, std::int32_t second) {
  // Only the range of each index is checked, so an edge from a vertex to itself, or a repeat of an
  // existing edge, is accepted. edgeCount is then set from the vector, so it always matches it.
  const auto names = [this](std::int32_t index) { return index >= 0 && index < vertexCount; };
  if (!names(first) || !names(second)) return false;
  edges_.push_back({first, second});
  edgeCount = static_cast<std::int32_t>(edges_.size());
  return true;
}

ModelPosition HostModel::position(std::int32_t index) const {
  // No range check: `index` must be below vertexCount.
  const HostVertex& vertex = vertexList[index];
  return {vertex.positionX, vertex.positionY, vertex.positionZ};
}

void HostModel::setPosition(std::int32_t index, ModelPosition position) {
  HostVertex& vertex = vertexList[index];
  vertex.positionX = position.x;
  vertex.positionY = position.y;
  vertex.positionZ = position.z;
}

void HostModel::stampHostBytes(HostVertex& vertex) const {
  std::memset(vertex.hostData, 0, sizeof vertex.hostData);
  // Layout: the current change number first, then the rest of hostData filled with 0x5A.
  std::memcpy(vertex.hostData, &changeNumber_, sizeof changeNumber_);
  // A fixed tail makes a stray write by a plug-in visible, whatever the change number.
  std::memset(vertex.hostData + sizeof changeNumber_, 0x5A,
              sizeof vertex.hostData - sizeof changeNumber_);
}

bool HostModel::hostBytesIntact(std::int32_t index) const {
  const HostVertex& vertex = vertexList[index];
  std::uint32_t number = 0;
  std::memcpy(&number, vertex.hostData, sizeof number);
  // changeNumber_ only grows, so a stored number above it cannot have come from this host.
  if (number > changeNumber_) return false;
  for (std::size_t i = sizeof number; i < sizeof vertex.hostData; ++i) {
    if (vertex.hostData[i] != 0x5A) return false;
  }
  return true;
}

// Each change gets a fresh state number and a new change number, so vertices appended during it
// carry a number no earlier change used.
void HostModel::beginChange() {
  Change change;
  change.vertexStart = vertexCount;
  change.edgeStart = edgeCount;
  change.state = ++lastState_;
  done_.push_back(std::move(change));
  ++changeNumber_;
}

bool HostModel::endChange(std::optional<std::int64_t> clockSecond) {
  if (done_.empty()) return false;
  Change& change = done_.back();
  // Only appends count as change here: if both counts are back where the change began, the entry
  // is dropped and the redo steps survive.
  if (vertexCount == change.vertexStart && edgeCount == change.edgeStart) {
    done_.pop_back();
    return false;
  }
  change.clockSecond = clockSecond;
  undone_.clear();
  return true;
}

// An applied clear is reversed by swapping the held contents back. An append instead has its tail
// copied out: with vertexStart 10 and 25 vertices, the 15 vertices from index 10 go to `held`, and
// the array keeps its capacity.
bool HostModel::undo() {
  if (done_.empty()) return false;
  Change& change = done_.back();
  if (change.clears) {
    swapContents(change.held);  // the model is empty, as the clear left it
  } else {
    // Copied out before anything changes, so that running out of memory leaves the model as it was.
    Contents tail;
    tail.vertexCount = vertexCount - change.vertexStart;
    tail.vertexCapacity = tail.vertexCount;
    // Both the allocation and the edge copy happen before any count changes, so a std::bad_alloc
    // from either leaves the model and history as they were.
    tail.vertices.reset(new HostVertex[static_cast<std::size_t>(tail.vertexCount)]);
    tail.edges.assign(edges_.begin() + change.edgeStart, edges_.end());
    if (tail.vertexCount > 0) {
      std::memcpy(tail.vertices.get(), vertexList + change.vertexStart,
                  sizeof(HostVertex) * static_cast<std::size_t>(tail.vertexCount));
    }
    vertexCount = change.vertexStart;
    edges_.resize(static_cast<std::size_t>(change.edgeStart));
    edgeCount = change.edgeStart;
    change.held = std::move(tail);
  }
  undone_.push_back(std::move(change));
  done_.pop_back();
  return true;
}

bool HostModel::redo() {
  if (undone_.empty()) return false;
  Change& change = undone_.back();
  if (change.clears) {
    swapContents(change.held);
  } else {
    Contents& tail = change.held;
    // Both reservations come before any copy, so a throw leaves the model unchanged and the step
    // still on the redo stack. After them, the copy and insert need no new memory.
    reserveVertices(vertexCount + tail.vertexCount);
    edges_.reserve(edges_.size() + tail.edges.size());
    if (tail.vertexCount > 0) {
      std::memcpy(vertexList + vertexCount, tail.vertices.get(),
                  sizeof(HostVertex) * static_cast<std::size_t>(tail.vertexCount));
    }
    vertexCount += tail.vertexCount;
    edges_.insert(edges_.end(), tail.edges.begin(), tail.edges.end());
    edgeCount = static_cast<std::int32_t>(edges_.size());
    // Frees the held block; the vertices now live in the model again.
    tail = {};
  }
  done_.push_back(std::move(change));
  undone_.pop_back();
  return true;
}

// The model takes the entry's empty Contents, so it ends with a null array and zero capacity, and
// the next append allocates afresh. The redo steps are dropped.
bool HostModel::clear() {
  if (vertexCount == 0 && edgeCount == 0) return false;
  Change change;
  change.clears = true;
  change.state = ++lastState_;
  swapContents(change.held);  // the whole block changes hands; nothing is copied
  done_.push_back(std::move(change));
  undone_.clear();
  return true;
}

std::int32_t HostModel::newestAppendStart() const {
  // Returns -1 when there is no change, when the newest change is a clear, or when it appended
  // edges but no vertices.
  if (done_.empty() || done_.back().clears || done_.back().vertexStart == vertexCount) return -1;
  return done_.back().vertexStart;
}

std::optional<std::int64_t> HostModel::newestClockSecond() const {
  if (newestAppendStart() < 0) return std::nullopt;
  return done_.back().clockSecond;
}

// Swaps array ownership between the raw vertexList and the unique_ptr without copying a vertex.
// The capacities travel with the arrays, and edgeCount is recomputed from the swapped vector.
void HostModel::swapContents(Contents& other) {
  HostVertex* const vertices = other.vertices.release();
  other.vertices.reset(vertexList);
  vertexList = vertices;
  std::swap(vertexCount, other.vertexCount);
  std::swap(vertexCapacity_, other.vertexCapacity);
  edges_.swap(other.edges);
  edgeCount = static_cast<std::int32_t>(edges_.size());
}

ModelBounds HostModel::bounds() const {
  ModelBounds box;
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    const ModelPosition p = position(i);
    // The first vertex sets both corners; a model with no vertices returns empty set to true.
    if (box.empty) {
      box = {false, p, p};
      continue;
    }
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
  }
  return box;
}
