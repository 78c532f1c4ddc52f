// The reference host's side of one plug-in call: its model bound to the record the plug-in is
// called with, each slot pointing at the model's own storage, and the host binding leading the
// function slots to the model and checking every call against the contract, so the host can tell
// whether the plug-in kept its side of it.
//
// It stands for the model during one plug-in call: the call begins when it is made.
#pragma once

#include <cstdint>
#include <functional>

#include "host/common/host_binding.h"
#include "host/reference/host_model.h"
#include "plugin/host_interface.h"

class ModelHost : private HostFunctions {
 public:
  // `modelChanged` runs on every notifyModelChanged, on the calling thread.
  ModelHost(HostModel& model, std::function<void()> modelChanged);
  ModelHost(const ModelHost&) = delete;
  ModelHost& operator=(const ModelHost&) = delete;

  HostInterface* record() { return &binding_.record(); }
  // The call returned `result`: the rules judged at its end are checked.
  void endCall(bool result) { binding_.endCall(result); }
  HostCallCounts counts() const { return binding_.counts(); }
  // Reservations or appends the host could not honour for want of memory: the host's matter,
  // not the plug-in's.
  std::int32_t failedAllocations() const { return failedAllocations_; }

 private:
  void reserveVertices(std::int32_t total) override;
  void appendVertex() override;
  void reserveEdges(std::int32_t total) override;
  void appendEdge(std::int32_t first, std::int32_t second) override;
  void notifyModelChanged() override;

  HostModel& model_;
  std::function<void()> modelChanged_;
  std::int32_t failedAllocations_ = 0;
  HostBinding binding_;
};
