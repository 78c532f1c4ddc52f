/*
 * Connects a plug-in's calls, made through a C function record, to a host object and checks each
 * call against the contract as it happens. Each HostBinding claims a free global slot and fills
 * its record with the entry points built for that slot, which lead into its dispatch. dispatch
 * counts and logs a call, runs checkBefore, passes the call on through forward, then compares the
 * model's counts in checkAfter; endCall judges what only a whole call shows. beginCall resets the
 * per-call state that these checks read, so it must run before each plug-in call.
 */
#include "host/common/host_binding.h"

#include <stdexcept>
#include <utility>

namespace {

// The calling convention passes no context, so each binding gets entry points of its own: the
// I-th set leads to the I-th binding.
HostBinding* bindings[HostBinding::simultaneousBindings] = {};

// Each of the five functions packs its arguments into a HostCall for bindings[I]; the slot number
// is fixed in the function itself, so bindings[I] must be set before the record is used.
template <std::size_t I>
struct EntryPoints {
  static void VAGREL_CALL reserveVertices(std::int32_t total) {
    bindings[I]->dispatch({HostCall::reserveVertices, total});
  }
  static void VAGREL_CALL appendVertex() { bindings[I]->dispatch({HostCall::appendVertex}); }
  static void VAGREL_CALL reserveEdges(std::int32_t total) {
    bindings[I]->dispatch({HostCall::reserveEdges, total});
  }
  static void VAGREL_CALL appendEdge(std::int32_t first, std::int32_t second) {
    bindings[I]->dispatch({HostCall::appendEdge, first, second});
  }
  static void VAGREL_CALL notifyModelChanged() {
    bindings[I]->dispatch({HostCall::notifyModelChanged});
  }

  static void fill(HostInterface& record) {
    record.reserveVertices = &reserveVertices;
    record.appendVertex = &appendVertex;
    record.reserveEdges = &reserveEdges;
    record.appendEdge = &appendEdge;
    record.notifyModelChanged = &notifyModelChanged;
  }
};

// Expands to one comparison per slot, so only EntryPoints<index>::fill runs: for index 2, the
// record gets slot 2's functions. An index past the last slot fills nothing.
template <std::size_t... I>
void fillEntryPoints(std::size_t index, HostInterface& record, std::index_sequence<I...>) {
  ((index == I ? EntryPoints<I>::fill(record) : void()), ...);
}

std::string countsText(std::int32_t vertices, std::int32_t edges) {
  return std::to_string(vertices) + " vertices and " + std::to_string(edges) + " edges";
}

}  // namespace

std::string describe(const HostCall& call) {
  switch (call.kind) {
    case HostCall::reserveVertices: return "reserveVertices(" + std::to_string(call.first) + ")";
    case HostCall::appendVertex: return "appendVertex()";
    case HostCall::reserveEdges: return "reserveEdges(" + std::to_string(call.first) + ")";
    case HostCall::appendEdge:
      return "appendEdge(" + std::to_string(call.first) + ", " + std::to_string(call.second) + ")";
    case HostCall::notifyModelChanged: return "notifyModelChanged()";
  }
  return "?";
}

// Takes the lowest free slot, so the slot of a destroyed binding is reused; with every slot taken
// it throws before registering anything. The record's data slots get the host's own pointers, so
// the plug-in reads the host's current values.
HostBinding::HostBinding(HostFunctions& host, const HostStorage& storage)
    : host_(host), storage_(storage) {
  index_ = 0;
  while (index_ < simultaneousBindings && bindings[index_] != nullptr) ++index_;
  if (index_ == simultaneousBindings) throw std::logic_error("too many host bindings at once");
  bindings[index_] = this;
  record_.vertexCount = storage.vertexCount;
  record_.edgeCount = storage.edgeCount;
  record_.vertexList = storage.vertexList;
  record_.referenceLength = storage.referenceLength;
  record_.cursorX = storage.cursorX;
  record_.cursorY = storage.cursorY;
  record_.cursorZ = storage.cursorZ;
  fillEntryPoints(index_, record_, std::make_index_sequence<simultaneousBindings>());
  beginCall();
}

HostBinding::~HostBinding() { bindings[index_] = nullptr; }

void HostBinding::beginCall() {
  verticesAtBegin_ = *storage_.vertexCount;
  edgesAtBegin_ = *storage_.edgeCount;
  for (std::int64_t& n : calls_) n = 0;
  appendVertexCalls_ = 0;
  appendsCarriedOut_ = 0;
  hasPrevious_ = false;
  // A host may enter in a state no call of the plug-in's left: vertices, but no array.
  hostFaulted_ = verticesAtBegin_ > 0 && *storage_.vertexList == nullptr;
  breaches_.clear();
  breachCount_ = 0;
  hostFailures_ = 0;
}

bool HostBinding::modelChanged() const {
  return *storage_.vertexCount != verticesAtBegin_ || *storage_.edgeCount != edgesAtBegin_;
}

// Notifications are judged first, then the result; each pair tries the rule tied to the plug-in's
// own asks before the one tied to the model's actual change, and reports at most one of the two.
// Example: one carried-out appendVertex, no notification and result true give
// notifyOnceWhenChanged only, since the model changed as the result says.
void HostBinding::endCall(bool result) {
  const bool changed = modelChanged();
  const auto what = [&] {
    return "the call returned " + std::string(result ? "true" : "false") + " with " +
           countsText(*storage_.vertexCount, *storage_.edgeCount) + " in the model (" +
           countsText(verticesAtBegin_, edgesAtBegin_) + " before it) after " +
           std::to_string(notifications()) + " notifyModelChanged";
  };
  // A cancel asks the host for nothing; an append the host carried out added to the model.
  const bool askedNothing = calls_[HostCall::reserveVertices] + calls_[HostCall::appendVertex] +
                                calls_[HostCall::reserveEdges] + calls_[HostCall::appendEdge] ==
                            0;
  const bool added = appendsCarriedOut_ > 0;
  const std::int64_t told = notifications();
  // Where refusals or a host fault made the model's change differ from what the plug-in's own
  // appends did, its notification and result harm no host either way; only the good practice,
  // to report the model's change, is broken. A second notification was reported when it came.
  if ((told == 0 && added) || (told == 1 && askedNothing)) {
    breach(hostrule::notifyOnceWhenChanged, what());
  } else if (told <= 1 && changed != (told == 1)) {
    breach(hostrule::notifyExactlyWhenChanged, what());
  }
  if (result ? askedNothing : added) {
    breach(hostrule::resultTellsChange, what());
  } else if (result != changed) {
    breach(hostrule::resultExactlyWhenChanged, what());
  }
}

// Every breach is counted, but only the first text per rule is kept; rules match by pointer, so a
// rule must always be passed as the same hostrule text.
void HostBinding::breach(const char* rule, std::string what) {
  ++breachCount_;
  for (const ContractBreach& known : breaches_) {
    if (known.rule == rule) return;
  }
  breaches_.push_back({rule, std::move(what)});
}

std::string HostBinding::context(const HostCall& call) const {
  std::string what = describe(call) + " with " +
                     countsText(*storage_.vertexCount, *storage_.edgeCount) + " in the model";
  what += hasPrevious_ ? ", after " + describe(previous_) : ", the call's first";
  return what;
}

// The counter rises before checkBefore, which reads it to spot a second notification; the counts
// are taken after checkBefore and before forward, so checkAfter sees only this call's growth. With
// the watch off nothing is recorded, previous_ included.
void HostBinding::dispatch(const HostCall& call) {
  if (!watching_) {
    forward(call);
    return;
  }
  if (beforeEachCall) beforeEachCall(call);
  if (keepLog_) log_.push_back(call);
  ++calls_[call.kind];
  checkBefore(call);
  const std::int32_t vertices = *storage_.vertexCount;
  const std::int32_t edges = *storage_.edgeCount;
  forward(call);
  checkAfter(call, vertices, edges);
  hasPrevious_ = true;
  previous_ = call;
  previousVertices_ = vertices;
  previousEdges_ = edges;
}

void HostBinding::checkBefore(const HostCall& call) {
  const std::int32_t vertices = *storage_.vertexCount;
  const std::int32_t edges = *storage_.edgeCount;
  if (call.kind == HostCall::notifyModelChanged) {
    if (calls_[HostCall::notifyModelChanged] > 1) {
      breach(hostrule::notifyOnceWhenChanged, context(call));
    }
    return;
  }
  // Any other call after a notification is reported under the same rule as a second notification.
  if (calls_[HostCall::notifyModelChanged] > 0) {
    breach(hostrule::notifyOnceWhenChanged, context(call));
  }
  // Stays set until beginCall, so every ask after a host fault is reported.
  if (hostFaulted_) breach(hostrule::stopAfterHostFault, context(call));
  // Example: with 3 vertices, reserveVertices(4) then appendVertex passes; reserveVertices(5), a
  // call in between, or a count that moved since the reservation fails. The plus one is taken in
  // 64 bits so a count at the int32 limit cannot overflow.
  const auto reservedJustBefore = [&](HostCall::Kind reservation, std::int32_t count,
                                      std::int32_t countThen) {
    return hasPrevious_ && previous_.kind == reservation && countThen == count &&
           static_cast<std::int64_t>(previous_.first) == std::int64_t{count} + 1;
  };
  if (call.kind == HostCall::appendVertex &&
      !reservedJustBefore(HostCall::reserveVertices, vertices, previousVertices_)) {
    breach(hostrule::reserveBeforeAppend, context(call));
  }
  if (call.kind == HostCall::appendEdge) {
    if (!reservedJustBefore(HostCall::reserveEdges, edges, previousEdges_)) {
      breach(hostrule::reserveBeforeAppend, context(call));
    }
    if (call.first < 0 || call.first >= vertices || call.second < 0 || call.second >= vertices) {
      breach(hostrule::edgesJoinExistingVertices, context(call));
    }
  }
}

// Growth is taken in 64 bits so the subtraction cannot overflow. Reservations and notifications
// must leave both counts unchanged; an append must add exactly one of its kind and nothing else.
void HostBinding::checkAfter(const HostCall& call, std::int32_t verticesBefore,
                             std::int32_t edgesBefore) {
  const std::int64_t vertexGrowth = std::int64_t{*storage_.vertexCount} - verticesBefore;
  const std::int64_t edgeGrowth = std::int64_t{*storage_.edgeCount} - edgesBefore;
  bool asked = false;
  switch (call.kind) {
    case HostCall::appendVertex: asked = vertexGrowth == 1 && edgeGrowth == 0; break;
    case HostCall::appendEdge: asked = vertexGrowth == 0 && edgeGrowth == 1; break;
    default: asked = vertexGrowth == 0 && edgeGrowth == 0; break;
  }
  if (*storage_.vertexCount > 0 && *storage_.vertexList == nullptr) asked = false;
  // A refused append leaves the counts unchanged and so sets this too, making any later ask in the
  // same call a stopAfterHostFault breach.
  if (!asked) hostFaulted_ = true;
  if (asked && (call.kind == HostCall::appendVertex || call.kind == HostCall::appendEdge)) {
    ++appendsCarriedOut_;
  }
}

// Example: refuseAppendsFrom(3) lets the first two appendVertex calls reach the host and drops the
// third and later ones. The counter also runs with the watch off.
void HostBinding::forward(const HostCall& call) {
  if (call.kind == HostCall::appendVertex) {
    ++appendVertexCalls_;
    if (refuseFrom_ > 0 && appendVertexCalls_ >= refuseFrom_) return;
  }
  // The plug-in is built without exceptions: nothing may unwind through its frames.
  try {
    switch (call.kind) {
      case HostCall::reserveVertices: host_.reserveVertices(call.first); break;
      case HostCall::appendVertex: host_.appendVertex(); break;
      case HostCall::reserveEdges: host_.reserveEdges(call.first); break;
      case HostCall::appendEdge: host_.appendEdge(call.first, call.second); break;
      case HostCall::notifyModelChanged: host_.notifyModelChanged(); break;
    }
  } catch (...) {
    ++hostFailures_;
  }
}

// breaches_ is copied, so the result stays valid after the next beginCall clears it.
HostCallCounts HostBinding::counts() const {
  return {calls_[HostCall::reserveVertices],
          calls_[HostCall::appendVertex],
          calls_[HostCall::reserveEdges],
          calls_[HostCall::appendEdge],
          calls_[HostCall::notifyModelChanged],
          breaches_,
          breachCount_};
}
