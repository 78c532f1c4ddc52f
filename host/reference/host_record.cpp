/*
 * Connects the plug-in's host calls to a HostModel. The binding is given the addresses of the
 * model's counts, array pointer, reference length and cursor members, so the plug-in reads the
 * model's own fields. Reserve and append calls go to the model with std::bad_alloc caught and
 * counted, so a call that gets no memory leaves the model as it was and returns normally. counts()
 * gathers the binding's tallies per call, its breach reports and the failed allocations.
 */
#include "host/reference/host_record.h"

#include <new>
#include <utility>

// The binding keeps pointers into `model`, so the model must outlive this record and must not
// move.
HostRecord::HostRecord(HostModel& model, std::function<void()> modelChanged)
    : model_(model),
      modelChanged_(std::move(modelChanged)),
      binding_(*this, {&model.vertexCount, &model.edgeCount, &model.vertexList,
                       &model.referenceLength, &model.cursorX, &model.cursorY, &model.cursorZ}) {}

// Out of memory, the model just does not grow; the plug-in sees the count stay.
void HostRecord::reserveVertices(std::int32_t total) {
  try {
    model_.reserveVertices(total);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void HostRecord::appendVertex() {
  try {
    model_.appendVertex();
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void HostRecord::reserveEdges(std::int32_t total) {
  try {
    model_.reserveEdges(total);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void HostRecord::appendEdge(std::int32_t first, std::int32_t second) {
  try {
    // An edge naming no vertex is refused by the model, and that refusal is not counted as a
    // failed allocation.
    model_.appendEdge(first, second);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void HostRecord::notifyModelChanged() {
  if (modelChanged_) modelChanged_();
}

// Reads the current tallies; the numbers cover every call made through the binding up to now.
HostCallCounts HostRecord::counts() const {
  HostCallCounts counts;
  counts.reserveVertices = binding_.calls(HostCall::reserveVertices);
  counts.appendVertex = binding_.calls(HostCall::appendVertex);
  counts.reserveEdges = binding_.calls(HostCall::reserveEdges);
  counts.appendEdge = binding_.calls(HostCall::appendEdge);
  counts.notifyModelChanged = binding_.calls(HostCall::notifyModelChanged);
  counts.breaches = binding_.breaches();
  counts.breachCount = binding_.breachCount();
  counts.failedAllocations = failedAllocations_;
  return counts;
}
