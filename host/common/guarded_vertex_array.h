// A host's vertex array that moves, guarded by the pages around it so that a plug-in's stale or
// stray access faults at once instead of going unseen: each block holds the array flush against
// a no-access page after its last element, and the block it moved away from allows no access
// either. How the array grows and when it moves is the host's own policy; this is the memory.
//
// Every no-access page an array has handed out is known, so that a crash handler can say what a
// faulting address hit and which rule of the contract an access there breaks. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "plugin/host_interface.h"

class GuardedVertexArray {
 public:
  static constexpr std::size_t keepEveryRetiredBlock = std::numeric_limits<std::size_t>::max();

  // Blocks the array moved away from stay reserved and without access: the last `retiredKept`
  // of them, so that a stale address faults; older ones are given back, which keeps a 32-bit
  // address space from filling up on long paths.
  explicit GuardedVertexArray(std::size_t retiredKept = keepEveryRetiredBlock)
      : retiredKept_(retiredKept) {}
  ~GuardedVertexArray() { clear(); }
  GuardedVertexArray(const GuardedVertexArray&) = delete;
  GuardedVertexArray& operator=(const GuardedVertexArray&) = delete;

  // Moves the first `count` vertices to a fresh block with room for `capacity` and takes all
  // access from the block they were in. False, with nothing changed, when there is no room.
  bool moveTo(std::int32_t capacity, std::int32_t count);
  // Gives back every block: no array.
  void clear();

  HostVertex* data() const { return vertices_; }
  std::int32_t capacity() const { return capacity_; }

  // What a faulting address hit, if it is one of the no-access pages of an array that lives,
  // and the rule that an access there breaks.
  struct Place {
    const char* what;
    const char* rule;
  };
  static std::optional<Place> placeOf(std::uintptr_t address);

 private:
  struct Block {
    void* base;
    std::size_t bytes;
  };
  void release(const Block& block);

  std::size_t retiredKept_;
  std::vector<Block> blocks_;  // the last one holds the array; the others are retired
  HostVertex* vertices_ = nullptr;
  std::int32_t capacity_ = 0;
};
