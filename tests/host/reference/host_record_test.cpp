/*
 * Tests HostRecord, which exposes a HostModel to a plug-in through a HostInterface record. The
 * record's data slots point at the model's own fields, and its function slots forward to the model
 * while counting calls in HostCallCounts, including calls that break the ordering promises: an
 * append without a reservation of exactly one more, an edge naming no vertex, and an append after
 * the notification. appendRandomPath from the path library is run through the record to check the
 * path the model ends up holding. Constructing a second record while one is live throws.
 */
#include "host/reference/host_record.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "path/random_path.h"

TEST(HostRecord, SlotsPointAtTheModelsOwnStorage) {
  HostModel model;
  HostRecord record(model, {});
  const HostInterface& r = *record.record();
  EXPECT_EQ(r.vertexCount, &model.vertexCount);
  EXPECT_EQ(r.edgeCount, &model.edgeCount);
  EXPECT_EQ(r.referenceLength, &model.referenceLength);
  EXPECT_EQ(r.cursorX, &model.cursorX);
  EXPECT_EQ(r.cursorY, &model.cursorY);
  EXPECT_EQ(r.cursorZ, &model.cursorZ);
  // Forty appends that each reserve one more move the array several times. The slot holds the
  // address of the model's pointer rather than a copy of it, so dereferencing it after each move
  // gives the new block.
  for (int i = 0; i < 40; ++i) {
    r.reserveVertices(*r.vertexCount + 1);
    r.appendVertex();
    // The address the plug-in finds through the slot is always the current one.
    EXPECT_EQ(*r.vertexList, model.vertexList);
  }
  EXPECT_EQ(model.vertexCount, 40);
}

TEST(HostRecord, ThePlugInsWalkThroughTheRecordGivesThePublishedPath) {
  HostModel model;
  int notifications = 0;
  HostRecord record(model, [&] { ++notifications; });
  // The expected positions below are exact, so for these arguments and this seed appendRandomPath
  // must produce the same walk every time.
  const std::int32_t added = appendRandomPath(*record.record(), {4, 100, 100, 0}, 1000000000u);
  record.record()->notifyModelChanged();

  EXPECT_EQ(added, 4);
  ASSERT_EQ(model.vertexCount, 4);
  const ModelPosition expected[] = {{0, 0, 0}, {33, 71, 0}, {37, 36, 0}, {66, -22, 0}};
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(model.position(i), expected[i]) << i;
  EXPECT_EQ(model.edges(), (std::vector<ModelEdge>{{0, 1}, {1, 2}, {2, 3}}));
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(model.hostBytesIntact(i)) << i;

  const HostCallCounts& c = record.counts();
  // One reservation per vertex and per edge: four vertices and three edges.
  EXPECT_EQ(c.reserveVertices, 4);
  EXPECT_EQ(c.appendVertex, 4);
  EXPECT_EQ(c.reserveEdges, 3);
  EXPECT_EQ(c.appendEdge, 3);
  EXPECT_EQ(c.notifyModelChanged, 1);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(c.appendsWithoutReservation, 0);
  EXPECT_EQ(c.refusedEdges, 0);
  EXPECT_EQ(c.appendsAfterNotification, 0);
}

TEST(HostRecord, APathAfterExistingGeometryStartsAtTheCursor) {
  HostModel model;
  for (int i = 0; i < 5; ++i) model.appendVertex();
  model.appendEdge(0, 1);
  model.cursorX = -40;
  model.cursorY = 7;
  model.cursorZ = 1000;
  HostRecord record(model, {});
  appendRandomPath(*record.record(), {3, 10, 10, 10}, 12345u);
  ASSERT_EQ(model.vertexCount, 8);
  // The new path starts at the cursor, not at the origin or at the last vertex, and its edges are
  // numbered from vertex 5 after the existing edge {0, 1}.
  EXPECT_EQ(model.position(5), (ModelPosition{-40, 7, 1000}));
  EXPECT_EQ(model.edges(), (std::vector<ModelEdge>{{0, 1}, {5, 6}, {6, 7}}));
}

TEST(HostRecord, CountsCallsThatBreakTheOrderingPromises) {
  HostModel model;
  HostRecord record(model, {});
  HostInterface& r = *record.record();
  r.appendVertex();      // no reservation before it
  r.reserveVertices(5);  // not exactly one more
  r.appendVertex();
  r.reserveEdges(1);
  r.appendEdge(0, 7);  // names no vertex
  r.notifyModelChanged();
  r.reserveVertices(3);
  r.appendVertex();  // after the notification
  const HostCallCounts& c = record.counts();
  // The first append has no reservation at all; reserveVertices(5) with one vertex held is not one
  // more, so the append after it also counts, giving 2. reserveVertices(3) with two held is the
  // right reservation, but that append comes after the notification.
  EXPECT_EQ(c.appendsWithoutReservation, 2);
  EXPECT_EQ(c.refusedEdges, 1);
  EXPECT_EQ(c.appendsAfterNotification, 1);
  // The appends that broke the promises still happen, while the refused edge is not added.
  EXPECT_EQ(model.vertexCount, 3);
  EXPECT_EQ(model.edgeCount, 0);
}

TEST(HostRecord, OnlyOneRecordIsLiveAtATime) {
  HostModel first, second;
  {
    HostRecord live(first, {});
    // A second record while the first is in scope throws; once the first is destroyed a new one
    // can be made.
    EXPECT_THROW(HostRecord(second, {}), std::logic_error);
  }
  EXPECT_NO_THROW(HostRecord(second, {}));
}
