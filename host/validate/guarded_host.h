// The validator's host: a real HostInterface over its own model, with the vertex array moved
// to a fresh block on every reservation (and, if asked, on every call), the old block made
// inaccessible and a no-access page right after the array's last element, so that a stale or
// out-of-range access faults at once. It can misbehave the way faulty hosts do, and its binding
// checks every call against the contract as it comes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/common/guarded_vertex_array.h"
#include "host/common/host_binding.h"
#include "plugin/host_interface.h"

// A host that does not do what a call asks; the plug-in must make no further call after it.
enum class HostFault {
  none,
  appendAddsTwo,              // appendVertex adds two vertices
  listNullAfterAppend,        // after appendVertex the vertex list is null
  edgeReservationAddsVertex,  // reserveEdges adds a vertex of the host's own
  edgeReservationAddsEdge,    // reserveEdges adds an edge of the host's own
  vertexReservationAddsEdge,  // reserveVertices adds an edge of the host's own
  listNullFromStart,          // the model has vertices, but its list is null from the call's start
};

struct HostSettings {
  double referenceLength = 1000.0;
  std::array<std::int32_t, 3> cursor{0, 0, 0};
  std::int32_t existingVertices = 0;  // the model before the call
  std::int32_t existingEdges = 0;
  // From this appendVertex call on (1 = the first) the count stops growing, through the binding's
  // refusal; 0: never.
  std::int32_t appendFailsFrom = 0;
  // From this appendEdge call on the host refuses edges: the edge count stays. 0: never.
  std::int32_t edgeAppendFailsFrom = 0;
  // The model takes no vertex beyond this count; 0: no limit.
  std::int32_t vertexLimit = 0;
  // The vertex (edge) count stands at the 32-bit limit, 2147483647, where no more fit: the
  // existing vertices (edges) are the model's last, and the record's array is valid for them.
  bool verticesAtLimit = false;
  bool edgesAtLimit = false;
  // The array moves on every host call, the edge calls and the notification included.
  bool movesOnEveryCall = false;
  HostFault fault = HostFault::none;
  std::int32_t faultAt = 1;  // at the n-th call of the fault's kind

  // How many vertices (edges) the host takes in one call, by these settings, from the first
  // append on; `unbounded` when nothing but memory bounds them.
  static constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
  std::int64_t vertexRoom() const;
  std::int64_t edgeRoom() const;
};

class GuardedHost : private HostFunctions {
 public:
  GuardedHost();
  GuardedHost(const GuardedHost&) = delete;
  GuardedHost& operator=(const GuardedHost&) = delete;

  // Empties the model, frees every block and sets it up afresh for one call, which begins.
  void reset(const HostSettings& settings);
  HostInterface* record() { return &binding_.record(); }
  // Judges the call that began with `reset`, now that it returned `result`.
  void endCall(bool result) { binding_.endCall(result); }
  const HostBinding& binding() const { return binding_; }
  const HostSettings& settings() const { return settings_; }

  // How many vertices the call added to the model.
  std::int32_t verticesAdded() const { return arrayVertices() - settings_.existingVertices; }
  std::int64_t notifications() const { return binding_.notifications(); }
  // The host broke its side: the settings' fault has happened, or it began broken (a null list
  // with vertices, a count at the limit).
  bool faulted() const { return faulted_; }

  // The rules of the contract the call broke, as far as the host can tell, the first breach of
  // each: the binding's in the order they came, then a write to the host's own bytes or to a
  // vertex the plug-in did not append.
  std::vector<ContractBreach> contractBreaches() const;
  // The first of them.
  std::optional<ContractBreach> contractBreach() const;
  // Empty when the model is what a correct plug-in leaves for `expected` (the positions of the
  // path's vertices) and the call kept the contract; otherwise the first difference found.
  std::string verifyPath(const std::vector<std::array<std::int32_t, 3>>& expected,
                         bool expectNotification) const;
  // Empty when the call touched nothing: no host call and the model as it was.
  std::string verifyUntouched() const;
  // The validator's own trouble (no address space left for the array), if any.
  const std::vector<std::string>& hostProblems() const { return hostProblems_; }

  // Where a faulting address lies, if it is one of the host's no-access pages (those of its
  // arrays, and the no-access record), and the rule that an access there breaks.
  static std::optional<GuardedVertexArray::Place> placeOf(std::uintptr_t address);

 private:
  void reserveVertices(std::int32_t total) override;
  void appendVertex() override;
  void reserveEdges(std::int32_t total) override;
  void appendEdge(std::int32_t first, std::int32_t second) override;
  void notifyModelChanged() override;

  void afterCall();
  // A write to the host's own bytes or to a vertex the plug-in did not append.
  std::optional<ContractBreach> writtenBreach() const;
  bool faultNow(HostFault fault, std::int32_t calls);
  void addHostVertex();
  void addHostEdge();
  void moveVertices(std::int32_t capacity);
  // The vertices the array holds, and the edges the host keeps: a count at the limit shows more.
  std::int32_t arrayVertices() const { return vertexCount_ - hiddenVertices_; }
  std::int32_t keptEdges() const { return edgeCount_ - hiddenEdges_; }
  // What the record shows as the array: its element 0 is the model's vertex `hiddenVertices_`.
  HostVertex* listedArray() const;
  static std::uint8_t hostByte(std::int32_t index, int offset);

  HostSettings settings_;
  std::int32_t vertexCount_ = 0;  // as the record shows them
  std::int32_t edgeCount_ = 0;
  std::int32_t hiddenVertices_ = 0;  // shown in the count, but in no array: a count at the limit
  std::int32_t hiddenEdges_ = 0;
  GuardedVertexArray array_;
  HostVertex* listed_ = nullptr;  // what the record shows as the array: null after that fault
  double referenceLength_ = 0.0;
  std::array<std::int32_t, 3> cursor_{};
  std::vector<std::array<std::int32_t, 2>> edges_;
  std::vector<std::int32_t> hostMadeVertices_;  // added by a fault, not at the plug-in's asking
  std::int32_t appendCalls_ = 0;
  std::int32_t vertexReservations_ = 0;
  std::int32_t edgeReservations_ = 0;
  std::int32_t edgeAppendCalls_ = 0;
  bool faulted_ = false;
  std::vector<std::string> hostProblems_;
  HostBinding binding_;
};

// A record on a no-access page: any read of it faults.
HostInterface* inaccessibleRecord();
