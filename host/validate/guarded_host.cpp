/*
 * Builds a host model for one plug-in call and judges what the call left in it. GuardedHost
 * supplies the host functions, and binding_ wraps them in the HostInterface record the plug-in
 * sees and checks each call. reset fills the pre-existing vertices with per-byte host data and
 * known positions, sets the counts (with a hidden part when a count stands at the 32-bit limit),
 * and begins the call. Each host function changes the model, may inject the configured fault on
 * the n-th call of its kind, and ends with afterCall, which may move the array or null the list.
 * After the call, contractBreaches, verifyPath and verifyUntouched compare the model against these
 * known patterns.
 */
#include "guarded_host.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "host/common/no_access_record.h"

namespace {

// Retired blocks stay reserved and inaccessible for a while, so that a stale address faults;
// older ones are released to keep the 32-bit address space from filling up on long paths.
constexpr std::size_t retiredBlocksKept = 16;

// Example: vertex 2 sits at (11, -22, 31).
std::array<std::int32_t, 3> existingPosition(std::int32_t index) {
  return {index * 7 - 3, -index * 11, index * 13 + 5};
}

// The largest count a 32-bit field can show; adding at this count is refused rather than wrapping.
constexpr std::int32_t countLimit = std::numeric_limits<std::int32_t>::max();

// A value no correct path writes by chance; a vertex left unwritten keeps it.
constexpr auto unwritten = static_cast<std::int32_t>(0x5EEDF00D);

// The bytes of a vertex that are the host's own, before its position.
constexpr int hostBytes = static_cast<int>(sizeof(HostVertex::hostData));

// Built on first use and then shared by inaccessibleRecord and placeOf, so both name the same
// page.
const NoAccessRecord& noAccessRecord() {
  static const NoAccessRecord record;
  return record;
}

}  // namespace

HostInterface* inaccessibleRecord() { return noAccessRecord().get(); }

// The smallest of the limits that apply, never below 0. Example: appendFailsFrom 4, vertexLimit 10
// and 8 existing vertices give min(3, 2) = 2.
std::int64_t HostSettings::vertexRoom() const {
  if (verticesAtLimit) return 0;
  std::int64_t room = unbounded;
  if (appendFailsFrom > 0) room = appendFailsFrom - 1;
  if (vertexLimit > 0) room = std::min<std::int64_t>(room, vertexLimit - existingVertices);
  return std::max<std::int64_t>(room, 0);
}

// Example: edgeAppendFailsFrom 3 lets 2 edges in; 0 means no limit.
std::int64_t HostSettings::edgeRoom() const {
  if (edgesAtLimit) return 0;
  return edgeAppendFailsFrom > 0 ? edgeAppendFailsFrom - 1 : unbounded;
}

// binding_ is given the addresses of the counts, the list pointer, the reference length and the
// cursor. It is declared last, so all of these exist when it is built.
GuardedHost::GuardedHost()
    : array_(retiredBlocksKept),
      binding_(*this, {&vertexCount_, &edgeCount_, &listed_, &referenceLength_, &cursor_[0],
                       &cursor_[1], &cursor_[2]}) {}

// Differs from byte to byte and from vertex to vertex, so that a byte written over or moved
// within the array is seen.
std::uint8_t GuardedHost::hostByte(std::int32_t index, int offset) {
  // Example: index 2, offset 3 gives 0xA5 ^ 65 = 0xE4. The result is cut to a byte, so large
  // indexes repeat the pattern.
  return static_cast<std::uint8_t>(0xA5 ^ (index * 31 + offset));
}

// Steps back hiddenVertices_ elements from the block, so element hiddenVertices_ of the shown
// array is the block's first vertex. With nothing hidden, the shown array is the block itself.
HostVertex* GuardedHost::listedArray() const {
  if (array_.data() == nullptr) return nullptr;
  // In the 32-bit address space, as a plug-in's index arithmetic wraps around it.
  return reinterpret_cast<HostVertex*>(reinterpret_cast<std::uintptr_t>(array_.data()) -
                                       std::uintptr_t{static_cast<std::uint32_t>(hiddenVertices_)} *
                                           sizeof(HostVertex));
}

// Order matters: hiddenVertices_ is set before moveVertices, which uses it to place the list.
// vertexCount_ stays at the hidden part while the block is made, so arrayVertices() is 0, and only
// after the vertices are filled is it raised. The binding's call begins last, once the model is
// complete.
void GuardedHost::reset(const HostSettings& settings) {
  array_.clear();
  listed_ = nullptr;
  settings_ = settings;
  referenceLength_ = settings.referenceLength;
  cursor_ = settings.cursor;
  // Example: verticesAtLimit with 3 existing vertices hides 2147483644, so the count ends at
  // 2147483647.
  hiddenVertices_ = settings.verticesAtLimit ? countLimit - settings.existingVertices : 0;
  hiddenEdges_ = settings.edgesAtLimit ? countLimit - settings.existingEdges : 0;
  vertexCount_ = hiddenVertices_;
  edgeCount_ = hiddenEdges_;
  edges_.clear();
  hostMadeVertices_.clear();
  appendCalls_ = 0;
  vertexReservations_ = 0;
  edgeReservations_ = 0;
  edgeAppendCalls_ = 0;
  faulted_ = false;
  hostProblems_.clear();
  moveVertices(settings.existingVertices);
  for (std::int32_t i = 0; i < settings.existingVertices; ++i) {
    HostVertex& v = array_.data()[i];
    for (int b = 0; b < hostBytes; ++b) v.hostData[b] = hostByte(i, b);
    const auto p = existingPosition(i);
    v.positionX = p[0];
    v.positionY = p[1];
    v.positionZ = p[2];
  }
  vertexCount_ = hiddenVertices_ + settings.existingVertices;
  for (std::int32_t i = 0; i < settings.existingEdges; ++i) {
    // The existing edges form a chain that wraps around the vertices. n is at least 1 so that the
    // modulo never divides by zero; with no vertices, every edge is {0, 0}.
    const std::int32_t n = std::max(settings.existingVertices, 1);
    edges_.push_back({i % n, (i + 1) % n});
  }
  edgeCount_ = hiddenEdges_ + settings.existingEdges;
  // A host that begins broken: a list that is null while there are vertices, or a count at the
  // limit, which no array of this address space holds.
  if (settings.fault == HostFault::listNullFromStart) {
    faulted_ = true;
    listed_ = nullptr;
  }
  if (settings.verticesAtLimit || settings.edgesAtLimit) faulted_ = true;
  // The binding refuses appends from that call number on; 0 means never.
  binding_.refuseAppendsFrom(settings.appendFailsFrom);
  binding_.beginCall();
}

// If the move fails, listed_ keeps its old value and the problem is recorded, and verifyPath
// reports it before anything else.
void GuardedHost::moveVertices(std::int32_t capacity) {
  if (!array_.moveTo(capacity, arrayVertices())) {
    hostProblems_.push_back("the host ran out of address space for its vertex array");
    return;
  }
  listed_ = listedArray();
}

// Fires only on exactly the faultAt-th call of that kind, not on later ones. Once it fires,
// faulted_ stays set until the next reset.
bool GuardedHost::faultNow(HostFault fault, std::int32_t calls) {
  if (settings_.fault != fault || calls != settings_.faultAt) return false;
  faulted_ = true;
  return true;
}

// A full block grows by exactly one, so every append made without room moves the array. The
// sentinel positions let writtenBreach tell whether a host-made vertex was later written.
void GuardedHost::addHostVertex() {
  const std::int32_t index = arrayVertices();
  if (vertexCount_ == countLimit) return;
  if (index >= array_.capacity()) moveVertices(index + 1);
  // If the move failed, no vertex is added.
  if (array_.data() == nullptr || index >= array_.capacity()) return;
  HostVertex& v = array_.data()[index];
  for (int b = 0; b < hostBytes; ++b) v.hostData[b] = hostByte(index, b);
  v.positionX = v.positionY = v.positionZ = unwritten;
  ++vertexCount_;
}

// A host-made edge always joins vertex 0 to itself.
void GuardedHost::addHostEdge() {
  if (edgeCount_ == countLimit) return;
  edges_.push_back({0, 0});
  ++edgeCount_;
}

// Each call from the plug-in runs afterCall last, after the host has changed the model.
void GuardedHost::afterCall() {
  if (settings_.movesOnEveryCall && vertexCount_ > 0) moveVertices(array_.capacity());
  // Once the list was null it stays null for the rest of the call.
  if (faulted_ && (settings_.fault == HostFault::listNullAfterAppend ||
                   settings_.fault == HostFault::listNullFromStart)) {
    listed_ = nullptr;
  }
}

void GuardedHost::reserveVertices(std::int32_t total) {
  // Every reservation moves the array, to exactly the size asked for; a total below the count
  // (one that wrapped past the limit, say) makes no room.
  const std::int64_t room = std::int64_t{total} - hiddenVertices_;
  // Example: with nothing hidden, a total of 10 and 4 vertices make a block of 10. A total of 2,
  // or a negative one, keeps the block at 4.
  moveVertices(static_cast<std::int32_t>(std::max<std::int64_t>(room, arrayVertices())));
  if (faultNow(HostFault::vertexReservationAddsEdge, ++vertexReservations_)) addHostEdge();
  afterCall();
}

void GuardedHost::appendVertex() {
  // Full: at its own limit, or where a 32-bit count ends.
  if (settings_.vertexLimit > 0 && vertexCount_ >= settings_.vertexLimit) return;
  if (vertexCount_ == countLimit) return;
  // Without a reservation there is no room: the append still works, on a new block.
  addHostVertex();
  ++appendCalls_;
  // The count after the first add is the shown index of the second vertex. Example: with 2
  // existing vertices and nothing hidden, the count is 3 and vertex 3 is recorded as host-made.
  if (faultNow(HostFault::appendAddsTwo, appendCalls_)) {
    hostMadeVertices_.push_back(vertexCount_);
    addHostVertex();
  }
  // Only faulted_ is set here; the afterCall that follows nulls listed_.
  faultNow(HostFault::listNullAfterAppend, appendCalls_);
  afterCall();
}

// The requested total is not used; edges live in a growing vector.
void GuardedHost::reserveEdges(std::int32_t) {
  ++edgeReservations_;
  if (faultNow(HostFault::edgeReservationAddsVertex, edgeReservations_)) {
    hostMadeVertices_.push_back(vertexCount_);
    addHostVertex();
  }
  if (faultNow(HostFault::edgeReservationAddsEdge, edgeReservations_)) addHostEdge();
  afterCall();
}

// A refused call still counts toward the refusal threshold and still runs afterCall.
void GuardedHost::appendEdge(std::int32_t first, std::int32_t second) {
  ++edgeAppendCalls_;
  const bool refused =
      settings_.edgeAppendFailsFrom > 0 && edgeAppendCalls_ >= settings_.edgeAppendFailsFrom;
  if (!refused && edgeCount_ != countLimit) {
    edges_.push_back({first, second});
    ++edgeCount_;
  }
  afterCall();
}

void GuardedHost::notifyModelChanged() { afterCall(); }

std::optional<ContractBreach> GuardedHost::contractBreach() const {
  const std::vector<ContractBreach> breaches = contractBreaches();
  if (breaches.empty()) return std::nullopt;
  return breaches.front();
}

// The binding's breaches come first, in the order they happened, and a write breach is added last.
std::vector<ContractBreach> GuardedHost::contractBreaches() const {
  std::vector<ContractBreach> breaches = binding_.breaches();
  if (auto written = writtenBreach()) breaches.push_back(*written);
  return breaches;
}

// For each vertex, the checks run in this order: the host bytes, then whether a pre-existing
// vertex moved, then whether a host-made vertex was written. The first failure is returned.
// Reported indexes include the hidden part.
std::optional<ContractBreach> GuardedHost::writtenBreach() const {
  const auto written = [](std::string what) {
    return ContractBreach{hostrule::writeOnlyAppendedPositions, std::move(what)};
  };
  for (std::int32_t i = 0; i < arrayVertices() && array_.data() != nullptr; ++i) {
    const HostVertex& v = array_.data()[i];
    const std::int32_t shown = hiddenVertices_ + i;  // the index the plug-in sees
    for (int b = 0; b < hostBytes; ++b) {
      if (v.hostData[b] != hostByte(i, b)) {
        return written("byte " + std::to_string(b) + " of vertex " + std::to_string(shown) +
                       " (the host's own) was written");
      }
    }
    const std::array<std::int32_t, 3> position{v.positionX, v.positionY, v.positionZ};
    const bool hostMade = std::find(hostMadeVertices_.begin(), hostMadeVertices_.end(), shown) !=
                          hostMadeVertices_.end();
    if (i < settings_.existingVertices && position != existingPosition(i)) {
      return written("vertex " + std::to_string(shown) +
                     ", which was in the model before the call, was moved");
    }
    if (hostMade && position != std::array<std::int32_t, 3>{unwritten, unwritten, unwritten}) {
      return written("vertex " + std::to_string(shown) +
                     ", which the host added by itself (its fault), was written");
    }
  }
  return std::nullopt;
}

// Fails on any host call of any kind before it looks at the counts and the existing positions.
std::string GuardedHost::verifyUntouched() const {
  std::int64_t calls = 0;
  for (std::size_t k = 0; k < HostCall::kinds; ++k) {
    calls += binding_.calls(static_cast<HostCall::Kind>(k));
  }
  if (calls != 0) return std::to_string(calls) + " host functions were called";
  if (arrayVertices() != settings_.existingVertices || keptEdges() != settings_.existingEdges) {
    return "the model's counts changed";
  }
  for (std::int32_t i = 0; i < arrayVertices(); ++i) {
    const auto p = existingPosition(i);
    const HostVertex& v = array_.data()[i];
    if (v.positionX != p[0] || v.positionY != p[1] || v.positionZ != p[2]) {
      return "existing vertex " + std::to_string(i) + " was changed";
    }
  }
  return {};
}

// The checks run in a fixed order: host problems, contract breaches, vertex count, edge count,
// positions, the edge chain, then notifications. Example: 5 existing vertices and 3 expected give
// edges (5,6) and (6,7). If edgeRoom is 1, only (5,6) is expected.
std::string GuardedHost::verifyPath(const std::vector<std::array<std::int32_t, 3>>& expected,
                                    bool expectNotification) const {
  std::ostringstream out;
  if (!hostProblems_.empty()) return hostProblems_.front();
  if (const auto breach = contractBreach()) {
    return std::string("broke the rule \"") + breach->rule + "\": " + breach->what;
  }
  const std::int32_t v0 = settings_.existingVertices;
  const std::int32_t e0 = settings_.existingEdges;
  const auto added = static_cast<std::int32_t>(expected.size());
  const auto addedEdges = static_cast<std::int32_t>(
      std::min<std::int64_t>(added > 0 ? added - 1 : 0, settings_.edgeRoom()));
  if (arrayVertices() != v0 + added) {
    out << "the path has " << arrayVertices() - v0 << " vertices, the oracle's " << added;
    return out.str();
  }
  if (keptEdges() != e0 + addedEdges) {
    out << "the path has " << keptEdges() - e0 << " edges, the oracle's " << addedEdges;
    return out.str();
  }
  for (std::int32_t i = v0; i < arrayVertices(); ++i) {
    const HostVertex& v = array_.data()[i];
    const std::array<std::int32_t, 3> want = expected[static_cast<std::size_t>(i - v0)];
    if (v.positionX != want[0] || v.positionY != want[1] || v.positionZ != want[2]) {
      out << "vertex " << i << " is (" << v.positionX << ", " << v.positionY << ", " << v.positionZ
          << "), the oracle's (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
      return out.str();
    }
  }
  for (std::int32_t j = 0; j < addedEdges; ++j) {
    const auto& edge = edges_[static_cast<std::size_t>(e0 + j)];
    if (edge[0] != v0 + j || edge[1] != v0 + j + 1) {
      out << "edge " << e0 + j << " joins " << edge[0] << " and " << edge[1] << ", the oracle's "
          << v0 + j << " and " << v0 + j + 1;
      return out.str();
    }
  }
  const std::int64_t notified = notifications();
  if (notified != (expectNotification ? 1 : 0)) {
    out << "notifyModelChanged called " << notified << " times, expected "
        << (expectNotification ? 1 : 0);
    return out.str();
  }
  return {};
}

// The no-access record is checked before the array pages. Its place names no rule, so the crash
// handler keeps the rule it was checking.
std::optional<GuardedVertexArray::Place> GuardedHost::placeOf(std::uintptr_t address) {
  if (noAccessRecord().contains(address))
    return GuardedVertexArray::Place{"the no-access record of a call that may not read it",
                                     nullptr};
  return GuardedVertexArray::placeOf(address);
}
