// The reference host's model: the vertex array, the edge list, the 3D cursor and the
// reference length that a host modeller owns and shows to the plug-in through its record.
//
// The vertex array is one block of 32-byte `HostVertex` records. It grows geometrically, so a
// plug-in that reserves one more vertex before every append costs amortised constant time, and
// it moves whenever it grows: a plug-in must read the array's address again after every call
// into the host. The counts, the array address, the cursor and the reference length are plain
// members because the record points at them; the model therefore never moves itself.
//
// Undo and redo keep what they take out of the model aside: an undone path's vertices and edges
// in a block of their own, and everything a clear removed, whose array changes hands uncopied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

  // Undo and redo work in whole changes: everything appended between `beginChange` and
  // `endChange` (one plug-in call), or one clear. The contents change only through changes, so
  // undoing a change always finds the model as the change left it.
  void beginChange();
  // A change that appended nothing leaves no undo step and keeps the redo steps; any other
  // drops them. Returns whether the change became an undo step. `clockSecond`: the second the
  // plug-in's clock showed when it made the change, kept with the step.
  bool endChange(std::optional<std::int64_t> clockSecond = {});
  bool undo();
  bool redo();
  // Empties the model as one undo step; false, and no step, when it is empty already.
  bool clear();
  std::size_t undoDepth() const { return done_.size(); }
  std::size_t redoDepth() const { return undone_.size(); }
  // The first vertex of the newest change still in the model, when that change appended
  // vertices; otherwise -1.
  std::int32_t newestAppendStart() const;
  // The clock second kept with that change, if it was known.
  std::optional<std::int64_t> newestClockSecond() const;

  // Whether the contents differ from those at the last `markSaved`, or at the start: undoing
  // or redoing back to them makes the model saved again.
  bool unsavedChanges() const { return currentState() != savedState_; }
  void markSaved() { savedState_ = currentState(); }

  ModelBounds bounds() const;
  ModelPosition cursor() const { return {cursorX, cursorY, cursorZ}; }

 private:
  // Vertices and edges that a change holds outside the model: the tail an undone append took
  // away, or everything an applied clear took away.
  struct Contents {
    std::unique_ptr<HostVertex[]> vertices;
    std::int32_t vertexCount = 0;
    std::int32_t vertexCapacity = 0;
    std::vector<ModelEdge> edges;
  };
  struct Change {
    bool clears = false;
    std::int32_t vertexStart = 0;  // an append's counts before it
    std::int32_t edgeStart = 0;
    std::uint64_t state = 0;  // names the contents right after the change
    std::optional<std::int64_t> clockSecond;
    Contents held;
  };
  void stampHostBytes(HostVertex& vertex) const;
  void swapContents(Contents& other);
  std::uint64_t currentState() const { return done_.empty() ? 0 : done_.back().state; }

  std::int32_t vertexCapacity_ = 0;
  std::uint32_t changeNumber_ = 0;
  std::vector<ModelEdge> edges_;
  std::vector<Change> done_;
  std::vector<Change> undone_;
  std::uint64_t lastState_ = 0;
  std::uint64_t savedState_ = 0;
};
