// The host's side of the record: a host class with the five functions, turned into the
// `HostInterface` a plug-in is called with, and the one watch on the rules of the contract that
// the plug-in's calls must keep.
//
// A host keeps only its own policy (how its array grows, where it keeps it, what it refuses,
// what it counts); the binding fills in the record, leads every call to the host it was made
// for, logs the calls if asked and checks each one against the rules of plugin/host_contract.h
// as it arrives, so that a model of ten million vertices is checked without a log.
//
// Portable: the validator, the reference host, the test fixtures and the benchmarks' host all
// use it, on Windows and natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

// One call a plug-in made into the host.
struct HostCall {
  enum Kind : std::uint8_t {
    reserveVertices,
    appendVertex,
    reserveEdges,
    appendEdge,
    notifyModelChanged
  };
  static constexpr std::size_t kinds = 5;

  Kind kind;
  std::int32_t first = 0;   // a reservation's total, or the edge's first vertex
  std::int32_t second = 0;  // the edge's second vertex
  bool operator==(const HostCall&) const = default;
};

std::string describe(const HostCall& call);  // "appendEdge(3, 4)"

// The five functions a host provides, as it implements them. They may throw: the binding lets
// nothing unwind into the plug-in's frames (see HostBinding::hostFailures).
class HostFunctions {
 public:
  virtual void reserveVertices(std::int32_t total) = 0;
  virtual void appendVertex() = 0;
  virtual void reserveEdges(std::int32_t total) = 0;
  virtual void appendEdge(std::int32_t first, std::int32_t second) = 0;
  virtual void notifyModelChanged() = 0;

 protected:
  ~HostFunctions() = default;
};

// Where the host keeps what the record's data slots point at. The host owns it all; it must
// stay where it is for as long as the binding lives.
struct HostStorage {
  const std::int32_t* vertexCount;
  const std::int32_t* edgeCount;
  HostVertex* const* vertexList;
  const double* referenceLength;
  const std::int32_t* cursorX;
  const std::int32_t* cursorY;
  const std::int32_t* cursorZ;
};

// A rule the plug-in broke, with what happened.
struct ContractBreach {
  const char* rule;  // one of hostrule's texts
  std::string what;  // the call and the model's counts when it came
};

// What the host saw of the plug-in's calls into it during one call of the plug-in.
struct HostCallCounts {
  std::int64_t reserveVertices = 0;
  std::int64_t appendVertex = 0;
  std::int64_t reserveEdges = 0;
  std::int64_t appendEdge = 0;
  std::int64_t notifyModelChanged = 0;
  // The rules of the contract the plug-in broke: the first of each, and how many calls broke one.
  std::vector<ContractBreach> breaches;
  std::int64_t breachCount = 0;
};

class HostBinding {
 public:
  // The record leads to `host` from now on; at most `simultaneousBindings` exist at once.
  HostBinding(HostFunctions& host, const HostStorage& storage);
  ~HostBinding();
  HostBinding(const HostBinding&) = delete;
  HostBinding& operator=(const HostBinding&) = delete;

  static constexpr std::size_t simultaneousBindings = 4;

  // The record to call the plug-in with. A test may change a slot to lead elsewhere.
  HostInterface& record() { return record_; }
  const HostInterface& record() const { return record_; }

  // From the k-th appendVertex of the call on (1: the first), the host refuses: the call
  // reaches the host's log and checks but not the host, and the count stays. 0: never.
  void refuseAppendsFrom(std::int32_t k) { refuseFrom_ = k; }
  // Keeps every call in `log()`; off by default, since a long path makes a long log.
  void keepLog(bool keep) { keepLog_ = keep; }
  // Off: calls go straight to the host, unlogged, uncounted and unchecked, for a benchmark that
  // times the plug-in and not the watch. On by default.
  void watchContract(bool watch) { watching_ = watch; }
  // Runs before each call reaches the host, on the calling thread.
  std::function<void(const HostCall&)> beforeEachCall;

  // A plug-in's call begins: the model as it is now is the model before the call, and the
  // per-call counts, breaches and refusals start again. The log goes on.
  void beginCall();
  // The call returned `result`: the rules that can only be judged at its end are checked.
  void endCall(bool result);

  const std::vector<HostCall>& log() const { return log_; }
  std::int64_t calls(HostCall::Kind kind) const { return calls_[kind]; }
  std::int64_t notifications() const { return calls_[HostCall::notifyModelChanged]; }
  // The first breach of each rule this call broke, in the order they came; `breachCount`
  // counts every call that broke one.
  const std::vector<ContractBreach>& breaches() const { return breaches_; }
  std::int64_t breachCount() const { return breachCount_; }
  // Whether the model changed since `beginCall`, by its counts.
  bool modelChanged() const;
  // The calls and the breaches of this call so far.
  HostCallCounts counts() const;
  // Calls the host's own function threw out of: the call was dropped there, and the plug-in
  // carried on as if the host had refused.
  std::int64_t hostFailures() const { return hostFailures_; }

  // Leads a call to the binding that owns the record it came through. Public for the record's
  // entry points only.
  void dispatch(const HostCall& call);

 private:
  void breach(const char* rule, std::string what);
  std::string context(const HostCall& call) const;
  void checkBefore(const HostCall& call);
  void checkAfter(const HostCall& call, std::int32_t verticesBefore, std::int32_t edgesBefore);
  void forward(const HostCall& call);

  HostFunctions& host_;
  HostStorage storage_;
  HostInterface record_{};
  std::size_t index_;

  bool watching_ = true;
  bool keepLog_ = false;
  std::int32_t refuseFrom_ = 0;
  std::vector<HostCall> log_;

  // Per call.
  std::int32_t verticesAtBegin_ = 0;
  std::int32_t edgesAtBegin_ = 0;
  std::int64_t calls_[HostCall::kinds] = {};
  std::int32_t appendVertexCalls_ = 0;
  std::int64_t appendsCarriedOut_ = 0;  // appends after which the host was as they asked
  bool hasPrevious_ = false;
  HostCall previous_{HostCall::notifyModelChanged};
  std::int32_t previousVertices_ = 0;  // the counts when the previous call came
  std::int32_t previousEdges_ = 0;
  bool hostFaulted_ = false;  // the host did not do what a call asked
  std::vector<ContractBreach> breaches_;
  std::int64_t breachCount_ = 0;
  std::int64_t hostFailures_ = 0;
};
