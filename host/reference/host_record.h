// The record the host hands to the plug-in: each slot points at the model's own storage, and
// the function slots lead to the model through one process-wide pointer, because the calling
// convention passes no context argument.
//
// Only one record is live at a time (it stands for the model during one plug-in call); it
// also counts the calls it receives, so the host can tell whether the plug-in kept its side
// of the contract.
#pragma once

#include <cstdint>
#include <functional>

#include "host/reference/host_model.h"
#include "plugin/host_interface.h"

struct HostCallCounts {
  std::int32_t reserveVertices = 0;
  std::int32_t appendVertex = 0;
  std::int32_t reserveEdges = 0;
  std::int32_t appendEdge = 0;
  std::int32_t notifyModelChanged = 0;
  // Calls that broke an ordering promise: an append without the reservation of exactly one
  // more element just before it, or an edge naming vertices that do not exist.
  std::int32_t appendsWithoutReservation = 0;
  std::int32_t refusedEdges = 0;
  // appendVertex or appendEdge after notifyModelChanged.
  std::int32_t appendsAfterNotification = 0;
  // Reservations or appends the host could not honour for want of memory.
  std::int32_t failedAllocations = 0;
};

class HostRecord {
 public:
  // `modelChanged` runs on every notifyModelChanged, on the calling thread.
  HostRecord(HostModel& model, std::function<void()> modelChanged);
  ~HostRecord();
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

  HostInterface* record() { return &record_; }
  const HostCallCounts& counts() const { return counts_; }
  void resetCounts() { counts_ = {}; }

 private:
  friend struct HostFunctions;
  HostInterface record_{};
  HostModel& model_;
  std::function<void()> modelChanged_;
  HostCallCounts counts_;
  std::int32_t reservedVertexTotal_ = -1;
  std::int32_t reservedEdgeTotal_ = -1;
};
