#include "host/reference/host_model.h"

#include <gtest/gtest.h>

#include <set>

TEST(HostModel, OneMoreAtATimeGrowsGeometricallyAndKeepsPositionsWhenMoving) {
  HostModel model;
  std::set<const HostVertex*> addresses;
  for (std::int32_t i = 0; i < 1000; ++i) {
    model.reserveVertices(model.vertexCount + 1);
    model.appendVertex();
    model.setPosition(i, {i, -i, 2 * i});
    addresses.insert(model.vertexList);
  }
  EXPECT_EQ(model.vertexCount, 1000);
  EXPECT_GE(model.vertexCapacity(), 1000);
  // 16, 32, ..., 1024: seven blocks, not one per append.
  EXPECT_EQ(addresses.size(), 7u);
  for (std::int32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(model.position(i), (ModelPosition{i, -i, 2 * i})) << i;
  }
}

TEST(HostModel, AppendedVertexStartsAtOriginWithTheHostsOwnBytes) {
  HostModel model;
  model.appendVertex();
  EXPECT_EQ(model.position(0), ModelPosition{});
  EXPECT_TRUE(model.hostBytesIntact(0));
  model.vertexList[0].hostData[19] ^= 1;
  EXPECT_FALSE(model.hostBytesIntact(0));
}

TEST(HostModel, EdgesMustNameExistingVertices) {
  struct Case {
    std::int32_t first, second;
    bool accepted;
  };
  const Case cases[] = {{0, 1, true},   {1, 2, true},  {2, 0, true},  {0, 0, true},
                        {-1, 0, false}, {0, 3, false}, {3, 3, false}, {2147483647, 0, false}};
  for (const Case& c : cases) {
    HostModel model;
    for (int i = 0; i < 3; ++i) model.appendVertex();
    EXPECT_EQ(model.appendEdge(c.first, c.second), c.accepted) << c.first << ", " << c.second;
    EXPECT_EQ(model.edgeCount, c.accepted ? 1 : 0);
  }
}

TEST(HostModel, UndoRemovesTheWholeLastChangeOnly) {
  HostModel model;
  model.beginChange();
  model.appendVertex();
  model.appendVertex();
  model.appendEdge(0, 1);
  model.beginChange();
  for (int i = 0; i < 3; ++i) model.appendVertex();
  model.appendEdge(1, 2);
  model.appendEdge(2, 3);

  ASSERT_TRUE(model.undoLastChange());
  EXPECT_EQ(model.vertexCount, 2);
  EXPECT_EQ(model.edgeCount, 1);
  EXPECT_EQ(model.edges(), (std::vector<ModelEdge>{{0, 1}}));
  ASSERT_TRUE(model.undoLastChange());
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.edgeCount, 0);
  EXPECT_FALSE(model.undoLastChange());
}

TEST(HostModel, ClearEmptiesTheModelAndItsUndoSteps) {
  HostModel model;
  model.beginChange();
  model.appendVertex();
  model.appendVertex();
  model.appendEdge(0, 1);
  model.clear();
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.edgeCount, 0);
  EXPECT_EQ(model.undoDepth(), 0u);
  EXPECT_TRUE(model.bounds().empty);
}

TEST(HostModel, BoundsCoverEveryVertex) {
  HostModel model;
  const ModelPosition positions[] = {{3, -7, 0}, {-2, 5, 9}, {10, 0, -4}};
  for (std::int32_t i = 0; i < 3; ++i) {
    model.appendVertex();
    model.setPosition(i, positions[i]);
  }
  const ModelBounds box = model.bounds();
  ASSERT_FALSE(box.empty);
  EXPECT_EQ(box.low, (ModelPosition{-2, -7, -4}));
  EXPECT_EQ(box.high, (ModelPosition{10, 5, 9}));
}
