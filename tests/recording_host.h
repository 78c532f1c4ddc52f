// A host for tests: a real HostInterface over the fixture's own arrays that records every call,
// can move its vertex array on every append (leaving the old block inaccessible), and can stop
// growing its vertex count on purpose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugin/host_interface.h"

struct HostCall {
  enum Kind { ReserveVertices, AppendVertex, ReserveEdges, AppendEdge, NotifyModelChanged };
  Kind kind;
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const HostCall&) const = default;
};

using Position = std::array<std::int32_t, 3>;

class RecordingHost {
 public:
  RecordingHost();
  ~RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  HostInterface record{};
  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  HostVertex* vertices = nullptr;
  double referenceLength = 100.0;
  std::int32_t cursorX = 0, cursorY = 0, cursorZ = 0;

  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  std::vector<HostCall> calls;

  // Every append moves the array to a new block and makes the old one inaccessible.
  bool moveOnAppend = false;
  // From this appendVertex call on (0-based), the count stops growing; -1: never.
  int stopGrowingAtAppend = -1;
  // Fills bytes 0-19 of every vertex it creates, to show they are left alone.
  static constexpr std::uint8_t hostByte = 0xA5;

  void addVertex(Position position);
  void addEdge(std::int32_t first, std::int32_t second);
  Position position(std::int32_t index) const;
  bool hostBytesIntact() const;

 private:
  struct Block {
    void* address;
    std::size_t bytes;
  };
  void growTo(std::int32_t total, bool forceMove);

  std::int32_t capacity_ = 0;
  int appendCalls_ = 0;
  std::vector<Block> blocks_;

  friend struct HostCallbacks;
};
