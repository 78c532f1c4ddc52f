#include "guarded_host.h"

#include <algorithm>
#include <sstream>

#include "host/common/no_access_record.h"

namespace {

// Retired blocks stay reserved and inaccessible for a while, so that a stale address faults;
// older ones are released to keep the 32-bit address space from filling up on long paths.
constexpr std::size_t retiredBlocksKept = 16;

std::array<std::int32_t, 3> existingPosition(std::int32_t index) {
  return {index * 7 - 3, -index * 11, index * 13 + 5};
}

// A value no correct path writes by chance; a vertex left unwritten keeps it.
constexpr auto unwritten = static_cast<std::int32_t>(0x5EEDF00D);

// The bytes of a vertex that are the host's own, before its position.
constexpr int hostBytes = static_cast<int>(sizeof(HostVertex::hostData));

const NoAccessRecord& noAccessRecord() {
  static const NoAccessRecord record;
  return record;
}

}  // namespace

HostInterface* inaccessibleRecord() { return noAccessRecord().get(); }

GuardedHost::GuardedHost()
    : array_(retiredBlocksKept),
      binding_(*this, {&vertexCount_, &edgeCount_, &listed_, &referenceLength_, &cursor_[0],
                       &cursor_[1], &cursor_[2]}) {}

// Differs from byte to byte and from vertex to vertex, so that a byte written over or moved
// within the array is seen.
std::uint8_t GuardedHost::hostByte(std::int32_t index, int offset) {
  return static_cast<std::uint8_t>(0xA5 ^ (index * 31 + offset));
}

void GuardedHost::reset(const HostSettings& settings) {
  array_.clear();
  listed_ = nullptr;
  settings_ = settings;
  referenceLength_ = settings.referenceLength;
  cursor_ = settings.cursor;
  vertexCount_ = 0;
  edgeCount_ = 0;
  edges_.clear();
  hostMadeVertices_.clear();
  appendCalls_ = 0;
  edgeReservations_ = 0;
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
  vertexCount_ = settings.existingVertices;
  for (std::int32_t i = 0; i < settings.existingEdges; ++i) {
    const std::int32_t n = std::max(settings.existingVertices, 1);
    edges_.push_back({i % n, (i + 1) % n});
  }
  edgeCount_ = settings.existingEdges;
  binding_.refuseAppendsFrom(settings.appendFailsFrom);
  binding_.beginCall();
}

void GuardedHost::moveVertices(std::int32_t capacity) {
  if (!array_.moveTo(capacity, vertexCount_)) {
    hostProblems_.push_back("the host ran out of address space for its vertex array");
    return;
  }
  listed_ = array_.data();
}

bool GuardedHost::faultNow(HostFault fault, std::int32_t calls) {
  if (settings_.fault != fault || calls != settings_.faultAt) return false;
  faulted_ = true;
  return true;
}

void GuardedHost::addHostVertex() {
  if (vertexCount_ >= array_.capacity()) moveVertices(vertexCount_ + 1);
  if (array_.data() == nullptr || vertexCount_ >= array_.capacity()) return;
  HostVertex& v = array_.data()[vertexCount_];
  for (int b = 0; b < hostBytes; ++b) v.hostData[b] = hostByte(vertexCount_, b);
  v.positionX = v.positionY = v.positionZ = unwritten;
  ++vertexCount_;
}

void GuardedHost::afterCall() {
  if (settings_.movesOnEveryCall && vertexCount_ > 0) moveVertices(array_.capacity());
  // Once the list was null it stays null for the rest of the call.
  if (faulted_ && settings_.fault == HostFault::listNullAfterAppend) listed_ = nullptr;
}

void GuardedHost::reserveVertices(std::int32_t total) {
  // Every reservation moves the array, to exactly the size asked for.
  moveVertices(std::max(total, vertexCount_));
  afterCall();
}

void GuardedHost::appendVertex() {
  if (settings_.vertexLimit > 0 && vertexCount_ >= settings_.vertexLimit) return;  // full
  // Without a reservation there is no room: the append still works, on a new block.
  addHostVertex();
  ++appendCalls_;
  if (faultNow(HostFault::appendAddsTwo, appendCalls_)) {
    hostMadeVertices_.push_back(vertexCount_);
    addHostVertex();
  }
  faultNow(HostFault::listNullAfterAppend, appendCalls_);
  afterCall();
}

void GuardedHost::reserveEdges(std::int32_t) {
  if (faultNow(HostFault::edgeReservationAddsVertex, ++edgeReservations_)) {
    hostMadeVertices_.push_back(vertexCount_);
    addHostVertex();
  }
  afterCall();
}

void GuardedHost::appendEdge(std::int32_t first, std::int32_t second) {
  edges_.push_back({first, second});
  ++edgeCount_;
  afterCall();
}

void GuardedHost::notifyModelChanged() { afterCall(); }

std::optional<ContractBreach> GuardedHost::contractBreach() const {
  if (!binding_.breaches().empty()) return binding_.breaches().front();
  const auto written = [](std::string what) {
    return ContractBreach{hostrule::writeOnlyAppendedPositions, std::move(what)};
  };
  for (std::int32_t i = 0; i < vertexCount_ && array_.data() != nullptr; ++i) {
    const HostVertex& v = array_.data()[i];
    for (int b = 0; b < hostBytes; ++b) {
      if (v.hostData[b] != hostByte(i, b)) {
        return written("byte " + std::to_string(b) + " of vertex " + std::to_string(i) +
                       " (the host's own) was written");
      }
    }
    const std::array<std::int32_t, 3> position{v.positionX, v.positionY, v.positionZ};
    const bool hostMade =
        std::find(hostMadeVertices_.begin(), hostMadeVertices_.end(), i) != hostMadeVertices_.end();
    if (i < settings_.existingVertices && position != existingPosition(i)) {
      return written("vertex " + std::to_string(i) + ", which was in the model before the call, " +
                     "was moved");
    }
    if (hostMade && position != std::array<std::int32_t, 3>{unwritten, unwritten, unwritten}) {
      return written("vertex " + std::to_string(i) +
                     ", which the host added by itself (its fault), was written");
    }
  }
  return std::nullopt;
}

std::string GuardedHost::verifyUntouched() const {
  std::int64_t calls = 0;
  for (std::size_t k = 0; k < HostCall::kinds; ++k) {
    calls += binding_.calls(static_cast<HostCall::Kind>(k));
  }
  if (calls != 0) return std::to_string(calls) + " host functions were called";
  if (vertexCount_ != settings_.existingVertices || edgeCount_ != settings_.existingEdges) {
    return "the model's counts changed";
  }
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    const auto p = existingPosition(i);
    const HostVertex& v = array_.data()[i];
    if (v.positionX != p[0] || v.positionY != p[1] || v.positionZ != p[2]) {
      return "existing vertex " + std::to_string(i) + " was changed";
    }
  }
  return {};
}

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
  const std::int32_t addedEdges = added > 0 ? added - 1 : 0;
  if (vertexCount_ != v0 + added) {
    out << "the path has " << vertexCount_ - v0 << " vertices, the oracle's " << added;
    return out.str();
  }
  if (edgeCount_ != e0 + addedEdges) {
    out << "the path has " << edgeCount_ - e0 << " edges, the oracle's " << addedEdges;
    return out.str();
  }
  for (std::int32_t i = v0; i < vertexCount_; ++i) {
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

std::optional<GuardedVertexArray::Place> GuardedHost::placeOf(std::uintptr_t address) {
  if (noAccessRecord().contains(address))
    return GuardedVertexArray::Place{"the no-access record of a call that may not read it",
                                     nullptr};
  return GuardedVertexArray::placeOf(address);
}
