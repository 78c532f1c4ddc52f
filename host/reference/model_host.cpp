/*
 * Implements the host functions the plug-in calls by forwarding each to the HostModel. Any
 * std::bad_alloc from growing the model becomes a counted failure rather than an exception that
 * would cross into the plug-in. Change notifications run the callback given at construction.
 */
#include "host/reference/model_host.h"

#include <new>
#include <utility>

// binding_ is declared after model_ and modelChanged_, so it is built last; it receives the
// addresses of the model's counts, vertex list, reference length and cursor, so the record the
// plug-in sees points into the model itself.
ModelHost::ModelHost(HostModel& model, std::function<void()> modelChanged)
    : model_(model),
      modelChanged_(std::move(modelChanged)),
      binding_(*this, {&model.vertexCount, &model.edgeCount, &model.vertexList,
                       &model.referenceLength, &model.cursorX, &model.cursorY, &model.cursorZ}) {}

// Out of memory, the model just does not grow; the plug-in sees the count stay.
void ModelHost::reserveVertices(std::int32_t total) {
  try {
    model_.reserveVertices(total);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void ModelHost::appendVertex() {
  try {
    model_.appendVertex();
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void ModelHost::reserveEdges(std::int32_t total) {
  try {
    model_.reserveEdges(total);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void ModelHost::appendEdge(std::int32_t first, std::int32_t second) {
  try {
    model_.appendEdge(first, second);
  } catch (const std::bad_alloc&) {
    ++failedAllocations_;
  }
}

void ModelHost::notifyModelChanged() {
  // An empty callback is skipped, so a host built without one just ignores notifications.
  if (modelChanged_) modelChanged_();
}
