// The validator's host: a real HostInterface over its own model, with the vertex array moved
// to a fresh block on every reservation, the old block made inaccessible and a no-access page
// right after the array's last element, so that a stale or out-of-range access faults at once.
// Its binding checks every call against the contract as it comes.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/host_binding.h"
#include "plugin/host_interface.h"

struct HostSettings {
  double referenceLength = 1000.0;
  std::array<std::int32_t, 3> cursor{0, 0, 0};
  std::int32_t existingVertices = 0;  // the model before the call
  std::int32_t existingEdges = 0;
  // From this appendVertex call on (1 = the first) the count stops growing, through the binding's
  // refusal; 0: never.
  std::int32_t appendFailsFrom = 0;
  // The model takes no vertex beyond this count; 0: no limit.
  std::int32_t vertexLimit = 0;
};

class GuardedHost : private HostFunctions {
 public:
  GuardedHost();
  ~GuardedHost();
  GuardedHost(const GuardedHost&) = delete;
  GuardedHost& operator=(const GuardedHost&) = delete;

  // Empties the model, frees every block and sets it up afresh for one call, which begins.
  void reset(const HostSettings& settings);
  HostInterface* record() { return &binding_.record(); }
  // Judges the call that began with `reset`, now that it returned `result`.
  void endCall(bool result) { binding_.endCall(result); }
  const HostBinding& binding() const { return binding_; }

  std::int32_t vertexCount() const { return vertexCount_; }
  std::int32_t edgeCount() const { return edgeCount_; }
  const HostVertex& vertex(std::int32_t index) const { return vertices_[index]; }
  const std::vector<std::array<std::int32_t, 2>>& edges() const { return edges_; }
  std::int64_t notifications() const { return binding_.notifications(); }

  // Empty when the model is what a correct plug-in leaves for `expected` (the positions of the
  // path's vertices) and the call kept the contract; otherwise the first difference found.
  std::string verifyPath(const std::vector<std::array<std::int32_t, 3>>& expected,
                         bool expectNotification) const;
  // Empty when the call touched nothing: no host call and the model as it was.
  std::string verifyUntouched() const;

  // Where a faulting address lies, if it is one of the host's no-access pages.
  static std::string describeAddress(std::uintptr_t address);

 private:
  void reserveVertices(std::int32_t total) override;
  void appendVertex() override;
  void reserveEdges(std::int32_t total) override;
  void appendEdge(std::int32_t first, std::int32_t second) override;
  void notifyModelChanged() override {}

  void moveVertices(std::int32_t capacity);
  void freeBlocks();
  static std::uint8_t hostByte(std::int32_t index, int offset);

  struct Block {
    std::uint8_t* base;
    std::size_t size;
    std::uintptr_t guardPage;  // the no-access page after the array's last element
  };

  HostSettings settings_;
  std::int32_t vertexCount_ = 0;
  std::int32_t edgeCount_ = 0;
  std::int32_t vertexCapacity_ = 0;
  HostVertex* vertices_ = nullptr;
  double referenceLength_ = 0.0;
  std::array<std::int32_t, 3> cursor_{};
  std::vector<Block> blocks_;  // the last one holds the array; the others are retired
  std::vector<std::array<std::int32_t, 2>> edges_;
  std::vector<std::string> hostProblems_;  // the host's own, such as no address space left
  HostBinding binding_;
};

// A record on a no-access page: any read of it faults.
HostInterface* inaccessibleRecord();
