/*
 * Each block is allocated with one extra no-access page after the array. Every such page, and then
 * each whole retired block, goes into one map of start addresses shared by all arrays, so placeOf
 * can name what a faulting address hit. release removes a block's entries before its pages are
 * given back.
 */
#include "host/common/guarded_vertex_array.h"

#include <cstring>
#include <iterator>
#include <map>

#include "host/common/pages.h"

namespace {

struct KnownPages {
  std::uintptr_t end;
  GuardedVertexArray::Place place;
};

// By the address they begin at.
std::map<std::uintptr_t, KnownPages>& knownPages() {
  static std::map<std::uintptr_t, KnownPages> pages;
  return pages;
}

std::uintptr_t addressOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

bool GuardedVertexArray::moveTo(std::int32_t capacity, std::int32_t count) {
  const std::size_t page = pageSize();
  const std::size_t arrayBytes = static_cast<std::size_t>(capacity) * sizeof(HostVertex);
  // Rounded up to whole pages: 5000 bytes on 4096-byte pages take 8192.
  const std::size_t dataBytes = (arrayBytes + page - 1) / page * page;
  auto* base = static_cast<std::uint8_t*>(allocatePages(dataBytes + page));
  if (base == nullptr) return false;
  std::uint8_t* guard = base + dataBytes;
  denyAccess(guard, page);
  knownPages()[addressOf(guard)] = {
      addressOf(guard) + page,
      {"the no-access page after the vertex array's end", hostrule::writeOnlyAppendedPositions}};
  // The array ends exactly at the guard page, so the first access past its last element faults;
  // its start need not be page-aligned.
  auto* moved = reinterpret_cast<HostVertex*>(guard - arrayBytes);
  if (vertices_ != nullptr && count > 0)
    std::memcpy(moved, vertices_, static_cast<std::size_t>(count) * sizeof(HostVertex));
  if (!blocks_.empty()) {
    const Block& retired = blocks_.back();
    denyAccess(retired.base, retired.bytes);
    // The retired block's guard page starts at base + bytes - page; its entry gives way to one
    // covering the whole block.
    knownPages().erase(addressOf(retired.base) + retired.bytes - page);
    knownPages()[addressOf(retired.base)] = {
        addressOf(retired.base) + retired.bytes,
        {"a vertex array the host had moved away from", hostrule::rereadAfterHostCall}};
  }
  blocks_.push_back({base, dataBytes + page});
  // blocks_.size() - 1 is the count of retired blocks; once it exceeds retiredKept_, the oldest is
  // released.
  if (blocks_.size() - 1 > retiredKept_) {
    release(blocks_.front());
    blocks_.erase(blocks_.begin());
  }
  vertices_ = moved;
  capacity_ = capacity;
  return true;
}

void GuardedVertexArray::clear() {
  for (const Block& block : blocks_) release(block);
  blocks_.clear();
  vertices_ = nullptr;
  capacity_ = 0;
}

void GuardedVertexArray::release(const Block& block) {
  auto& pages = knownPages();
  pages.erase(pages.lower_bound(addressOf(block.base)),
              pages.lower_bound(addressOf(block.base) + block.bytes));
  releasePages(block.base, block.bytes);
}

std::optional<GuardedVertexArray::Place> GuardedVertexArray::placeOf(std::uintptr_t address) {
  const auto& pages = knownPages();
  auto after = pages.upper_bound(address);
  // upper_bound gives the first range starting after the address, so only the range before it can
  // hold the address.
  if (after == pages.begin()) return std::nullopt;
  const auto& [begin, known] = *std::prev(after);
  if (address >= known.end) return std::nullopt;
  return known.place;
}
