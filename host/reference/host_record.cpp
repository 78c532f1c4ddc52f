#include "host/reference/host_record.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace {

HostRecord* liveRecord = nullptr;

}  // namespace

// The host's functions as the plug-in calls them: caller-cleans, no context argument.
struct HostFunctions {
  static void VAGREL_CALL reserveVertices(std::int32_t total) {
    HostRecord& r = *liveRecord;
    ++r.counts_.reserveVertices;
    r.reservedVertexTotal_ = total;
    // Nothing may unwind into the plug-in's frames: out of memory, the model just does not grow.
    try {
      r.model_.reserveVertices(total);
    } catch (const std::bad_alloc&) {
      ++r.counts_.failedAllocations;
    }
  }

  static void VAGREL_CALL appendVertex() {
    HostRecord& r = *liveRecord;
    ++r.counts_.appendVertex;
    if (r.reservedVertexTotal_ != r.model_.vertexCount + 1) ++r.counts_.appendsWithoutReservation;
    if (r.counts_.notifyModelChanged > 0) ++r.counts_.appendsAfterNotification;
    r.reservedVertexTotal_ = -1;
    try {
      r.model_.appendVertex();
    } catch (const std::bad_alloc&) {
      ++r.counts_.failedAllocations;
    }
  }

  static void VAGREL_CALL reserveEdges(std::int32_t total) {
    HostRecord& r = *liveRecord;
    ++r.counts_.reserveEdges;
    r.reservedEdgeTotal_ = total;
    try {
      r.model_.reserveEdges(total);
    } catch (const std::bad_alloc&) {
      ++r.counts_.failedAllocations;
    }
  }

  static void VAGREL_CALL appendEdge(std::int32_t first, std::int32_t second) {
    HostRecord& r = *liveRecord;
    ++r.counts_.appendEdge;
    if (r.reservedEdgeTotal_ != r.model_.edgeCount + 1) ++r.counts_.appendsWithoutReservation;
    if (r.counts_.notifyModelChanged > 0) ++r.counts_.appendsAfterNotification;
    r.reservedEdgeTotal_ = -1;
    try {
      if (!r.model_.appendEdge(first, second)) ++r.counts_.refusedEdges;
    } catch (const std::bad_alloc&) {
      ++r.counts_.failedAllocations;
    }
  }

  static void VAGREL_CALL notifyModelChanged() {
    HostRecord& r = *liveRecord;
    ++r.counts_.notifyModelChanged;
    if (r.modelChanged_) r.modelChanged_();
  }
};

HostRecord::HostRecord(HostModel& model, std::function<void()> modelChanged)
    : model_(model), modelChanged_(std::move(modelChanged)) {
  if (liveRecord != nullptr) throw std::logic_error("only one host record may be live");
  liveRecord = this;
  record_.vertexCount = &model.vertexCount;
  record_.edgeCount = &model.edgeCount;
  record_.vertexList = &model.vertexList;
  record_.referenceLength = &model.referenceLength;
  record_.cursorX = &model.cursorX;
  record_.cursorY = &model.cursorY;
  record_.cursorZ = &model.cursorZ;
  record_.appendVertex = &HostFunctions::appendVertex;
  record_.appendEdge = &HostFunctions::appendEdge;
  record_.reserveVertices = &HostFunctions::reserveVertices;
  record_.reserveEdges = &HostFunctions::reserveEdges;
  record_.notifyModelChanged = &HostFunctions::notifyModelChanged;
}

HostRecord::~HostRecord() { liveRecord = nullptr; }
