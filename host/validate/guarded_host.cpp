#include "guarded_host.h"

#include <cstring>
#include <sstream>

namespace {

constexpr std::size_t pageSize = 4096;
// Retired blocks stay reserved and inaccessible for a while, so that a stale address faults;
// older ones are released to keep the 32-bit address space from filling up on long paths.
constexpr std::size_t retiredBlocksKept = 16;

std::uintptr_t inaccessiblePage = 0;

// Every no-access page the host has handed out, for the exception report.
struct KnownPage {
  std::uintptr_t begin;
  std::uintptr_t end;
  const char* what;
};
std::vector<KnownPage>& knownPages() {
  static std::vector<KnownPage> pages;
  return pages;
}

void forgetPages(std::uintptr_t begin, std::uintptr_t end) {
  auto& pages = knownPages();
  for (std::size_t i = pages.size(); i-- > 0;) {
    if (pages[i].begin >= begin && pages[i].end <= end)
      pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::array<std::int32_t, 3> existingPosition(std::int32_t index) {
  return {index * 7 - 3, -index * 11, index * 13 + 5};
}

}  // namespace

HostInterface* inaccessibleRecord() {
  if (inaccessiblePage == 0) {
    void* page = VirtualAlloc(nullptr, pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    inaccessiblePage = reinterpret_cast<std::uintptr_t>(page);
    knownPages().push_back(
        {inaccessiblePage, inaccessiblePage + pageSize, "the no-access host record"});
  }
  return reinterpret_cast<HostInterface*>(inaccessiblePage);
}

GuardedHost::GuardedHost()
    : binding_(*this, {&vertexCount_, &edgeCount_, &vertices_, &referenceLength_, &cursor_[0],
                       &cursor_[1], &cursor_[2]}) {}

GuardedHost::~GuardedHost() { freeBlocks(); }

std::uint8_t GuardedHost::hostByte(std::int32_t index, int offset) {
  return static_cast<std::uint8_t>(0xA5 ^ (index * 31 + offset));
}

void GuardedHost::freeBlocks() {
  for (const Block& block : blocks_) {
    const auto begin = reinterpret_cast<std::uintptr_t>(block.base);
    forgetPages(begin, begin + block.size);
    VirtualFree(block.base, 0, MEM_RELEASE);
  }
  blocks_.clear();
  vertices_ = nullptr;
  vertexCapacity_ = 0;
}

void GuardedHost::reset(const HostSettings& settings) {
  freeBlocks();
  settings_ = settings;
  referenceLength_ = settings.referenceLength;
  cursor_ = settings.cursor;
  vertexCount_ = 0;
  edgeCount_ = 0;
  edges_.clear();
  hostProblems_.clear();
  moveVertices(settings.existingVertices);
  for (std::int32_t i = 0; i < settings.existingVertices; ++i) {
    HostVertex& v = vertices_[i];
    for (int b = 0; b < 20; ++b) v.hostData[b] = hostByte(i, b);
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
  const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(HostVertex);
  const std::size_t dataPages = (bytes + pageSize - 1) / pageSize;
  const std::size_t size = (dataPages + 1) * pageSize;
  auto* base = static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) {
    hostProblems_.push_back("the host ran out of address space for its vertex array");
    return;
  }
  const std::uintptr_t guard = reinterpret_cast<std::uintptr_t>(base) + dataPages * pageSize;
  DWORD old = 0;
  VirtualProtect(reinterpret_cast<void*>(guard), pageSize, PAGE_NOACCESS, &old);
  knownPages().push_back(
      {guard, guard + pageSize, "the no-access page after the vertex array's end"});
  auto* array = reinterpret_cast<HostVertex*>(guard - bytes);
  if (vertices_ != nullptr && vertexCount_ > 0) {
    std::memcpy(array, vertices_, static_cast<std::size_t>(vertexCount_) * sizeof(HostVertex));
  }
  if (!blocks_.empty()) {
    Block& retired = blocks_.back();
    VirtualProtect(retired.base, retired.size, PAGE_NOACCESS, &old);
    const auto begin = reinterpret_cast<std::uintptr_t>(retired.base);
    forgetPages(begin, begin + retired.size);
    knownPages().push_back({begin, begin + retired.size, "a retired (moved) vertex array"});
  }
  blocks_.push_back({base, size, guard});
  if (blocks_.size() > retiredBlocksKept + 1) {
    const Block oldest = blocks_.front();
    const auto begin = reinterpret_cast<std::uintptr_t>(oldest.base);
    forgetPages(begin, begin + oldest.size);
    VirtualFree(oldest.base, 0, MEM_RELEASE);
    blocks_.erase(blocks_.begin());
  }
  vertices_ = array;
  vertexCapacity_ = capacity;
}

void GuardedHost::reserveVertices(std::int32_t total) {
  // Every reservation moves the array, to exactly the size asked for.
  moveVertices(std::max(total, vertexCount_));
}

void GuardedHost::appendVertex() {
  if (settings_.vertexLimit > 0 && vertexCount_ >= settings_.vertexLimit) return;  // full
  // Without a reservation there is no room: the append still works, on a new block.
  if (vertexCount_ >= vertexCapacity_) moveVertices(vertexCount_ + 1);
  HostVertex& v = vertices_[vertexCount_];
  for (int b = 0; b < 20; ++b) v.hostData[b] = hostByte(vertexCount_, b);
  // A value no correct path writes by chance; a vertex left unwritten shows up as a difference.
  v.positionX = v.positionY = v.positionZ = static_cast<std::int32_t>(0x5EEDF00D);
  ++vertexCount_;
}

void GuardedHost::reserveEdges(std::int32_t) {}

void GuardedHost::appendEdge(std::int32_t first, std::int32_t second) {
  edges_.push_back({first, second});
  ++edgeCount_;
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
    const HostVertex& v = vertices_[i];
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
  if (!binding_.breaches().empty()) {
    const ContractBreach& first = binding_.breaches().front();
    return std::string("broke the rule \"") + first.rule + "\": " + first.what;
  }
  const std::int32_t v0 = settings_.existingVertices;
  const std::int32_t e0 = settings_.existingEdges;
  const auto added = static_cast<std::int32_t>(expected.size());
  const std::int32_t addedEdges = added > 0 ? added - 1 : 0;
  if (vertexCount_ != v0 + added) {
    out << "the path has " << vertexCount_ - v0 << " vertices, expected " << added;
    return out.str();
  }
  if (edgeCount_ != e0 + addedEdges) {
    out << "the path has " << edgeCount_ - e0 << " edges, expected " << addedEdges;
    return out.str();
  }
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    const HostVertex& v = vertices_[i];
    for (int b = 0; b < 20; ++b) {
      if (v.hostData[b] != hostByte(i, b)) {
        out << "byte " << b << " of vertex " << i << " (the host's own) was written";
        return out.str();
      }
    }
    const std::array<std::int32_t, 3> want =
        i < v0 ? existingPosition(i) : expected[static_cast<std::size_t>(i - v0)];
    if (v.positionX != want[0] || v.positionY != want[1] || v.positionZ != want[2]) {
      out << "vertex " << i << " is (" << v.positionX << ", " << v.positionY << ", " << v.positionZ
          << "), expected (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
      return out.str();
    }
  }
  for (std::int32_t j = 0; j < addedEdges; ++j) {
    const auto& edge = edges_[static_cast<std::size_t>(e0 + j)];
    if (edge[0] != v0 + j || edge[1] != v0 + j + 1) {
      out << "edge " << e0 + j << " joins " << edge[0] << " and " << edge[1] << ", expected "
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

std::string GuardedHost::describeAddress(std::uintptr_t address) {
  for (const KnownPage& page : knownPages()) {
    if (address >= page.begin && address < page.end) return page.what;
  }
  return {};
}
