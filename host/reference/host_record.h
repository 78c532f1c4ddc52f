// The record the host hands to the plug-in for one call: each slot points at the model's own
// storage, and the host binding leads the function slots to the model and checks every call
// against the contract, so the host can tell whether the plug-in kept its side of it.
//
// The record stands for the model during one plug-in call: the call begins when it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/common/host_binding.h"
#include "host/reference/host_model.h"
#include "plugin/host_interface.h"

// What the host saw of one call.
struct HostCallCounts {
  std::int64_t reserveVertices = 0;
  std::int64_t appendVertex = 0;
  std::int64_t reserveEdges = 0;
  std::int64_t appendEdge = 0;
  std::int64_t notifyModelChanged = 0;
  // The rules of the contract the plug-in broke: the first few, and how often in all.
  std::vector<ContractBreach> breaches;
  std::int64_t breachCount = 0;
  // Reservations or appends the host could not honour for want of memory: the host's matter,
  // not the plug-in's.
  std::int32_t failedAllocations = 0;
};

class HostRecord : private HostFunctions {
 public:
  // `modelChanged` runs on every notifyModelChanged, on the calling thread.
  HostRecord(HostModel& model, std::function<void()> modelChanged);
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

  HostInterface* record() { return &binding_.record(); }
  // The call returned `result`: the rules judged at its end are checked.
  void endCall(bool result) { binding_.endCall(result); }
  HostCallCounts counts() const;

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
