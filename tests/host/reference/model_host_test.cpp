/*
 * These tests check that ModelHost gives a plug-in a HostInterface record whose slots point into
 * the HostModel's own fields, and that a path appended through that record lands in the model.
 * They also check that the host counts each kind of call and lists the rules that calls broke.
 * Each test makes its calls through record(), then calls endCall(true), and only then reads
 * counts(). The model is passed by reference, so the test reads the results straight from it.
 */
#include "host/reference/model_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "path/random_path.h"
#include "tests/fixtures/address_space_filler.h"
#include "tests/fixtures/worked_example.h"

TEST(ModelHost, SlotsPointAtTheModelsOwnStorage) {
  HostModel model;
  ModelHost host(model, {});
  const HostInterface& r = *host.record();
  EXPECT_EQ(r.vertexCount, &model.vertexCount);
  EXPECT_EQ(r.edgeCount, &model.edgeCount);
  EXPECT_EQ(r.referenceLength, &model.referenceLength);
  EXPECT_EQ(r.cursorX, &model.cursorX);
  EXPECT_EQ(r.cursorY, &model.cursorY);
  EXPECT_EQ(r.cursorZ, &model.cursorZ);
  // Each pass asks for room for one more vertex than the count read through the slot. If the
  // model's storage moves, the vertexList slot must follow it.
  for (int i = 0; i < 40; ++i) {
    r.reserveVertices(*r.vertexCount + 1);
    r.appendVertex();
    // The address the plug-in finds through the slot is always the current one.
    EXPECT_EQ(*r.vertexList, model.vertexList);
  }
  EXPECT_EQ(model.vertexCount, 40);
}

TEST(ModelHost, ThePlugInsWalkThroughTheRecordGivesTheWorkedPath) {
  HostModel model;
  int notifications = 0;
  ModelHost host(model, [&] { ++notifications; });
  // The generator gets its total and its three step ranges from the worked example. The resulting
  // vertices and edges are compared with the example's path.
  const auto [rangeX, rangeY, rangeZ] = workedExample::ranges;
  const std::int32_t added = appendRandomPath(
      *host.record(), {workedExample::vertexTotal, rangeX, rangeY, rangeZ}, workedExample::seed);
  host.record()->notifyModelChanged();
  // endCall comes after the single notify, so no notify rule is broken and breachCount stays zero.
  host.endCall(true);

  EXPECT_EQ(added, workedExample::vertexTotal);
  ASSERT_EQ(model.vertexCount, workedExample::vertexTotal);
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const auto [x, y, z] = workedExample::path[static_cast<std::size_t>(i)];
    EXPECT_EQ(model.position(i), (ModelPosition{x, y, z})) << i;
    EXPECT_TRUE(model.hostBytesIntact(i)) << i;
  }
  std::vector<ModelEdge> edges;
  for (const auto& [first, second] : workedExample::edges) edges.push_back({first, second});
  EXPECT_EQ(model.edges(), edges);

  const HostCallCounts c = host.counts();
  // The counts expect one reserve and one append for each vertex and for each edge.
  EXPECT_EQ(c.reserveVertices, 4);
  EXPECT_EQ(c.appendVertex, 4);
  EXPECT_EQ(c.reserveEdges, 3);
  EXPECT_EQ(c.appendEdge, 3);
  EXPECT_EQ(c.notifyModelChanged, 1);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(c.breachCount, 0);
}

TEST(ModelHost, APathAfterExistingGeometryStartsAtTheCursor) {
  HostModel model;
  // Five vertices already exist, so the new path's vertices get indices 5, 6 and 7 (5 + 3 = 8 in
  // all).
  for (int i = 0; i < 5; ++i) model.appendVertex();
  model.appendEdge(0, 1);
  model.cursorX = -40;
  model.cursorY = 7;
  model.cursorZ = 1000;
  ModelHost host(model, {});
  appendRandomPath(*host.record(), {3, 10, 10, 10}, 12345u);
  ASSERT_EQ(model.vertexCount, 8);
  EXPECT_EQ(model.position(5), (ModelPosition{-40, 7, 1000}));
  // The new path is not joined to the old geometry: there is no edge from 4 to 5, and the old edge
  // 0–1 stays first.
  EXPECT_EQ(model.edges(), (std::vector<ModelEdge>{{0, 1}, {5, 6}, {6, 7}}));
}

// Which rule each bad call breaks is the binding's test; here, that the host hears of them.
TEST(ModelHost, CountsTheCallsAndTheRulesTheyBreak) {
  HostModel model;
  ModelHost host(model, {});
  HostInterface& r = *host.record();
  r.reserveVertices(1);
  r.appendVertex();
  r.reserveEdges(1);
  r.appendEdge(0, 7);  // names no vertex, and the model refuses it
  host.endCall(true);
  const HostCallCounts c = host.counts();
  EXPECT_EQ(c.reserveVertices, 1);
  EXPECT_EQ(c.appendVertex, 1);
  EXPECT_EQ(c.reserveEdges, 1);
  EXPECT_EQ(c.appendEdge, 1);
  EXPECT_EQ(c.notifyModelChanged, 0);
  // The bad edge is listed first. The second breach is there because the vertex changed the model
  // and no notifyModelChanged call followed.
  ASSERT_EQ(c.breachCount, 2);
  EXPECT_STREQ(c.breaches[0].rule, hostrule::edgesJoinExistingVertices);
  EXPECT_STREQ(c.breaches[1].rule, hostrule::notifyOnceWhenChanged);
  EXPECT_EQ(host.failedAllocations(), 0);
  EXPECT_EQ(model.vertexCount, 1);
  EXPECT_EQ(model.edgeCount, 0);
}

// Memory the host lacks is the host's own matter: the library's generator stops where the host's
// memory ended and breaks no rule, while a plug-in that goes on calling after the count stopped
// growing breaks the rule that says it must stop.
TEST(ModelHost, MemoryTheHostLacksIsItsMatterAndAPlugInThatGoesOnBreaksTheContract) {
  // Both passes run the same scene; only how the plug-in reacts to refused memory differs.
  for (const bool goesOn : {false, true}) {
    SCOPED_TRACE(goesOn ? "a plug-in that goes on" : "the library's generator");
    HostModel model;
    ModelHost host(model, {});
    HostInterface& r = *host.record();
    {
      // The filler lives only for this block, so reserves fail inside it, and it is gone before
      // endCall.
      const AddressSpaceFiller filler(1 << 20);
      if (goesOn) {
        // The loop ends after ten calls that left the count unchanged, so it keeps calling after
        // the host has already refused.
        for (int refused = 0; refused < 10;) {
          const std::int32_t before = *r.vertexCount;
          r.reserveVertices(before + 1);
          r.appendVertex();
          if (*r.vertexCount == before) ++refused;
        }
      } else {
        // The total is far larger than memory allows, so only the host's refusals stop the
        // generator.
        appendRandomPath(r, {9999999, 10, 10, 10}, 1u);
      }
      r.notifyModelChanged();
    }
    host.endCall(true);
    const HostCallCounts c = host.counts();
    EXPECT_GT(host.failedAllocations(), 0);
    EXPECT_GT(model.vertexCount, 1);
    EXPECT_LT(model.vertexCount, 9999999);
    if (goesOn) {
      ASSERT_FALSE(c.breaches.empty());
      EXPECT_STREQ(c.breaches[0].rule, hostrule::stopAfterHostFault);
    } else {
      EXPECT_EQ(c.breachCount, 0) << c.breaches[0].rule;
    }
  }
}
