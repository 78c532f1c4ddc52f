// The reference host's model: the vertex array, the edge list, the 3D cursor and the
// reference length that a host modeller owns and shows to the plug-in through its record.
//
// The vertex array is one block of 32-byte `HostVertex` records. It grows geometrically, so a
// plug-in that reserves one more vertex before every append costs amortised constant time, and
// it moves whenever it grows: a plug-in must read the array's address again after every call
// into the host. The counts, the array address, the cursor and the reference length are plain
// members because the record points at them; the model therefore never moves itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"

struct ModelPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  bool operator==(const ModelPosition&) const = default;
};

struct ModelEdge {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const ModelEdge&) const = default;
};

struct ModelBounds {
  bool empty = true;
  ModelPosition low;
  ModelPosition high;
};

class HostModel {
 public:
  HostModel() = default;
  ~HostModel();
  HostModel(const HostModel&) = delete;
  HostModel& operator=(const HostModel&) = delete;

  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  HostVertex* vertexList = nullptr;  // the array's current address; moves when it grows
  double referenceLength = 100.0;
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
  std::int32_t cursorZ = 0;

  // Makes room for at least `total` vertices; may move the array.
  void reserveVertices(std::int32_t total);
  // Adds one vertex at the end, at the origin, with this host's own bytes 0-19 filled in.
  void appendVertex();
  void reserveEdges(std::int32_t total);
  // Adds the edge, or refuses it (and returns false) when an index names no vertex.
  bool appendEdge(std::int32_t first, std::int32_t second);

  ModelPosition position(std::int32_t index) const;
  void setPosition(std::int32_t index, ModelPosition position);
  const std::vector<ModelEdge>& edges() const { return edges_; }
  std::int32_t vertexCapacity() const { return vertexCapacity_; }

  // Bytes 0-19 of a vertex belong to the host: they carry the number of the change that made
  // the vertex, and no plug-in may alter them.
  bool hostBytesIntact(std::int32_t index) const;

  // Undo works in whole changes: a change is everything appended after `beginChange`.
  void beginChange();
  bool undoLastChange();
  std::size_t undoDepth() const { return changeMarks_.size(); }
  void clear();

  ModelBounds bounds() const;
  ModelPosition cursor() const { return {cursorX, cursorY, cursorZ}; }

 private:
  struct ChangeMark {
    std::int32_t vertexCount;
    std::int32_t edgeCount;
  };
  void stampHostBytes(HostVertex& vertex) const;

  std::int32_t vertexCapacity_ = 0;
  std::uint32_t changeNumber_ = 0;
  std::vector<ModelEdge> edges_;
  std::vector<ChangeMark> changeMarks_;
};
