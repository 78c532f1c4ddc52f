/*
 * Tests the host binding, which stands between a plug-in's calls through a host record and a host
 * model, passes each call on and checks it against the contract's rules. A counting host supplies
 * the model and can be set to misbehave, and play drives the record with one letter per call. A
 * call is bracketed by beginCall and endCall, the latter given the result the plug-in would
 * return, and the breaches found are then read back by rule.
 */
#include "host/common/host_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A model of counts only, with the faults a host may have.
struct CountingHost : HostFunctions {
  // The binding reads these counts through the addresses given to it below, so a set-up that
  // changes them is what the plug-in finds.
  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  HostVertex vertices[16] = {};
  // The record gets this pointer's address, not its value, so a set-up that nulls it later is
  // still seen.
  HostVertex* vertexList = vertices;
  double referenceLength = 100.0;
  std::int32_t cursor[3] = {};
  // Faults a host may have: a reservation that grows the vertex count, an append that adds two,
  // and an append that throws.
  bool edgeReservationAddsAVertex = false;
  bool appendAddsTwo = false;
  bool throwsOnAppend = false;
  // Declared after every field it points into, so those fields exist when it is built.
  HostBinding binding{*this,
                      {&vertexCount, &edgeCount, &vertexList, &referenceLength, &cursor[0],
                       &cursor[1], &cursor[2]}};

  // Only counts are modelled, so a reservation changes nothing here and a missing one shows only
  // in the binding's checks.
  void reserveVertices(std::int32_t) override {}
  void appendVertex() override {
    // Thrown before the count moves, so a failed append leaves the count as it was.
    if (throwsOnAppend) throw std::runtime_error("the host's own failure");
    vertexCount += appendAddsTwo ? 2 : 1;
  }
  void reserveEdges(std::int32_t) override {
    if (edgeReservationAddsAVertex) ++vertexCount;
  }
  // The vertex numbers are ignored; whether they exist is the binding's check.
  void appendEdge(std::int32_t, std::int32_t) override { ++edgeCount; }
  void notifyModelChanged() override {}
};

// Plays a plug-in's calls through the record; each letter one call: v reserves and appends a
// vertex the right way, e an edge to the last two vertices, n notifies, and the others break
// a rule on purpose.
void play(HostInterface& r, const std::string& script) {
  for (char c : script) {
    switch (c) {
      case 'v':
        // Exactly one more than the model holds, read afresh through the record after each call.
        r.reserveVertices(*r.vertexCount + 1);
        r.appendVertex();
        break;
      case 'e':
        r.reserveEdges(*r.edgeCount + 1);
        // The indices are read after the reservation, since a faulty host may change the count
        // there.
        r.appendEdge(*r.vertexCount - 2, *r.vertexCount - 1);
        break;
      case 'n': r.notifyModelChanged(); break;
      case 'a': r.appendVertex(); break;  // no reservation before it
      case 'R':                           // a reservation of two more
        // Asks for two more while appending one.
        r.reserveVertices(*r.vertexCount + 2);
        r.appendVertex();
        break;
      case 'r':  // an edge reservation, and then no edge: the plug-in stopped there
        r.reserveEdges(*r.edgeCount + 1);
        break;
      case 'x':  // an edge to a vertex the model does not hold
        r.reserveEdges(*r.edgeCount + 1);
        // An index equal to the count is one past the last vertex.
        r.appendEdge(0, *r.vertexCount);
        break;
    }
  }
}

TEST(HostBinding, EachBrokenRuleIsNamedByItsFirstBreach) {
  struct Case {
    const char* what;
    std::string script;
    bool result;
    std::vector<const char*> rules;
    void (*setUp)(CountingHost&) = nullptr;
  };
  // For example, refusing appends from the second with "vvn": one append reaches the host, so the
  // model changed and false breaks resultTellsChange; refusing from the first with "vn" leaves the
  // model as it was, so the notification breaks only notifyExactlyWhenChanged.
  const Case cases[] = {
      {"a path kept to the contract", "vveven", true, {}},
      {"wait, notify is not last", "vvenve", true, {hostrule::notifyOnceWhenChanged}},
      {"a path and its notification", "vvevenn", true, {hostrule::notifyOnceWhenChanged}},
      {"nothing done, nothing told", "", false, {}},
      {"an append without its reservation", "van", true, {hostrule::reserveBeforeAppend}},
      {"a reservation of two more", "vRn", true, {hostrule::reserveBeforeAppend}},
      {"an edge to a vertex not there", "vvxn", true, {hostrule::edgesJoinExistingVertices}},
      {"a change not notified", "vv", true, {hostrule::notifyOnceWhenChanged}},
      {"a notification of no change", "n", false, {hostrule::notifyOnceWhenChanged}},
      {"false after a change", "vn", false, {hostrule::resultTellsChange}},
      {"true without a change", "", true, {hostrule::resultTellsChange}},
      {"on after the host refused",
       "vvvn",
       true,
       {hostrule::stopAfterHostFault},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(2); }},
      {"stopped when the host refused",
       "vvn",
       true,
       {},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(3); }},
      {"on after an append of two",
       "vvn",
       true,
       {hostrule::stopAfterHostFault},
       [](CountingHost& h) { h.appendAddsTwo = true; }},
      {"on after an edge reservation added a vertex",
       "vvevn",
       true,
       {hostrule::stopAfterHostFault},
       [](CountingHost& h) { h.edgeReservationAddsAVertex = true; }},
      // Where the host did not do what it was asked, the plug-in's report of its own appends
      // harms no host; only the model's change is the good practice.
      {"told of appends the host all refused",
       "vn",
       false,
       {hostrule::notifyExactlyWhenChanged},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(1); }},
      {"true after appends the host all refused",
       "v",
       true,
       {hostrule::resultExactlyWhenChanged},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(1); }},
      {"false after an append of two",
       "vn",
       false,
       {hostrule::resultExactlyWhenChanged},
       [](CountingHost& h) { h.appendAddsTwo = true; }},
      {"not told of an append of two",
       "v",
       true,
       {hostrule::notifyExactlyWhenChanged},
       [](CountingHost& h) { h.appendAddsTwo = true; }},
      {"false after an append carried out and then a refusal",
       "vvn",
       false,
       {hostrule::resultTellsChange},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(2); }},
      {"not told of an append carried out before a refusal",
       "vv",
       true,
       {hostrule::notifyOnceWhenChanged},
       [](CountingHost& h) { h.binding.refuseAppendsFrom(2); }},
      {"stopped at an edge reservation that added a vertex, told, true",
       "vvrn",
       true,
       {},
       [](CountingHost& h) { h.edgeReservationAddsAVertex = true; }},
      // A host that enters with vertices but no array has already failed the plug-in.
      {"a call into a host with vertices and no array",
       "r",
       false,
       {hostrule::stopAfterHostFault},
       [](CountingHost& h) {
         // Two vertices but no array: even a bare edge reservation goes on after the host's fault,
         // while a call that does nothing breaks no rule.
         h.vertexCount = 2;
         h.vertexList = nullptr;
       }},
      {"no call into a host with vertices and no array",
       "",
       false,
       {},
       [](CountingHost& h) {
         h.vertexCount = 2;
         h.vertexList = nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh host per case, so no count, refusal or breach carries over.
    CountingHost host;
    if (c.setUp != nullptr) c.setUp(host);
    host.binding.beginCall();
    play(host.binding.record(), c.script);
    host.binding.endCall(c.result);
    std::vector<std::string> broken, expected;
    // Both sides become strings, so rules are compared by text rather than by address.
    for (const ContractBreach& b : host.binding.breaches()) broken.push_back(b.rule);
    for (const char* rule : c.rules) expected.push_back(rule);
    EXPECT_EQ(broken, expected);
    EXPECT_EQ(host.binding.breachCount() > 0, !c.rules.empty());
  }
}

// Without beginCall the binding still checks each call: 'v' leaves 1 vertex and 0 edges, and the
// unreserved append of 'a' is named with those counts and the call before it.
TEST(HostBinding, ABreachSaysWhichCallAndWhatTheModelHeld) {
  CountingHost host;
  play(host.binding.record(), "va");
  ASSERT_EQ(host.binding.breaches().size(), 1U);
  EXPECT_EQ(host.binding.breaches()[0].what,
            "appendVertex() with 1 vertices and 0 edges in the model, after appendVertex()");
}

TEST(HostBinding, RefusedAppendsNeverReachTheHostAndTheCountStays) {
  CountingHost host;
  // The first append passes and the second and third are dropped: the count stays 1 while all
  // three appends are counted and the log holds six calls, a reservation and an append per letter.
  host.binding.refuseAppendsFrom(2);
  host.binding.keepLog(true);
  play(host.binding.record(), "vvv");
  EXPECT_EQ(host.vertexCount, 1);
  EXPECT_EQ(host.binding.calls(HostCall::appendVertex), 3);
  EXPECT_EQ(host.binding.log().size(), 6U);
  // A new call counts its appends afresh.
  host.binding.beginCall();
  play(host.binding.record(), "v");
  EXPECT_EQ(host.vertexCount, 2);
}

// The exception is caught in the binding and counted as a host failure.
TEST(HostBinding, NothingTheHostThrowsReachesThePlugIn) {
  CountingHost host;
  host.throwsOnAppend = true;
  EXPECT_NO_THROW(play(host.binding.record(), "v"));
  EXPECT_EQ(host.binding.hostFailures(), 1);
  EXPECT_EQ(host.vertexCount, 0);
}

// Records of bindings that exist at once, used in turns, each reach their own host, and a binding
// made after another is destroyed reaches its own.
TEST(HostBinding, EachRecordLeadsToItsOwnHostWhileSeveralExist) {
  CountingHost first;
  {
    CountingHost second;
    play(first.binding.record(), "vv");
    play(second.binding.record(), "v");
    EXPECT_EQ(first.vertexCount, 2);
    EXPECT_EQ(second.vertexCount, 1);
  }
  CountingHost third;  // takes the place the second left
  play(third.binding.record(), "v");
  play(first.binding.record(), "v");
  EXPECT_EQ(first.vertexCount, 3);
  EXPECT_EQ(third.vertexCount, 1);
}

TEST(HostBinding, UnwatchedCallsGoStraightToTheHost) {
  CountingHost host;
  // With watching off, calls still reach the host but nothing is checked or counted: the
  // unreserved append adds a vertex, while the two notifications and the append leave no breach
  // and a call count of 0.
  host.binding.watchContract(false);
  play(host.binding.record(), "ann");
  EXPECT_EQ(host.vertexCount, 1);
  EXPECT_EQ(host.binding.breachCount(), 0);
  EXPECT_EQ(host.binding.calls(HostCall::appendVertex), 0);
}

}  // namespace
