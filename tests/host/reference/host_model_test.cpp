/*
 * Tests HostModel, the host's store of vertices and edges: how its vertex array grows in blocks,
 * which edges it refuses, and how appends are grouped into changes. It also covers undo, redo and
 * clear of those changes, the saved mark, the bounds, and the clock second kept for each change.
 * The helper play turns a script of letters into calls, each capital adding a three-vertex path
 * whose positions encode the letter, its place in the path and its first index. pathsIn reads
 * those paths back as letters and rejects any state where a vertex, edge or host byte is out of
 * place, so one table of scripts can check whole states. Each case uses a fresh model.
 */
#include "host/reference/host_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(HostModel, OneMoreAtATimeGrowsGeometricallyAndKeepsPositionsWhenMoving) {
  HostModel model;
  std::set<const HostVertex*> addresses;
  for (std::int32_t i = 0; i < 1000; ++i) {
    // Reserving exactly one more before each append is the pattern a plug-in follows; recording
    // vertexList after every append collects one address per block the array has lived in.
    model.reserveVertices(model.vertexCount + 1);
    model.appendVertex();
    model.setPosition(i, {i, -i, 2 * i});
    addresses.insert(model.vertexList);
  }
  EXPECT_EQ(model.vertexCount, 1000);
  EXPECT_GE(model.vertexCapacity(), 1000);
  // 16, 32, ..., 1024: seven blocks, not one per append.
  EXPECT_EQ(addresses.size(), 7u);
  // Every position is read only after all the moves, so each move must have carried the earlier
  // vertices along.
  for (std::int32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(model.position(i), (ModelPosition{i, -i, 2 * i})) << i;
  }
}

TEST(HostModel, AppendedVertexStartsAtOriginWithTheHostsOwnBytes) {
  HostModel model;
  model.appendVertex();
  EXPECT_EQ(model.position(0), ModelPosition{});
  EXPECT_TRUE(model.hostBytesIntact(0));
  // Flipping a single bit of byte 19 of the vertex's host data is enough for hostBytesIntact to
  // report the change.
  model.vertexList[0].hostData[19] ^= 1;
  EXPECT_FALSE(model.hostBytesIntact(0));
}

TEST(HostModel, EdgesMustNameExistingVertices) {
  struct Case {
    std::int32_t first, second;
    bool accepted;
  };
  // With three vertices only indices 0 to 2 are accepted, and a loop from a vertex to itself is
  // accepted too; a negative index, an index equal to the count and the largest int32 are refused,
  // and a refused edge leaves edgeCount at 0.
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
  EXPECT_TRUE(model.endChange());
  model.beginChange();
  for (int i = 0; i < 3; ++i) model.appendVertex();
  model.appendEdge(1, 2);
  model.appendEdge(2, 3);
  EXPECT_TRUE(model.endChange());

  // One undo takes away all three vertices and both edges of the second change together, leaving
  // exactly the first change's edge {0, 1}.
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.vertexCount, 2);
  EXPECT_EQ(model.edgeCount, 1);
  EXPECT_EQ(model.edges(), (std::vector<ModelEdge>{{0, 1}}));
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.edgeCount, 0);
  // Once both steps are undone there is nothing left, and undo reports that with false.
  EXPECT_FALSE(model.undo());
}

namespace {

// Plays a script on a model: a capital letter is a plug-in call that adds a path of its own
// (its vertices carry the letter, so what the model holds afterwards can be read back as
// letters), '-' a call that adds nothing, 'u' undo, 'r' redo, 'c' clear, 's' a save.
void play(HostModel& model, const std::string& script) {
  for (char step : script) {
    if (step >= 'A' && step <= 'Z') {
      model.beginChange();
      // The index the path starts at is read before appending, and is stored in z along with the
      // letter in x and the place in the path in y, so pathsIn can check that every vertex sits
      // where its path began.
      const std::int32_t first = model.vertexCount;
      for (std::int32_t i = 0; i < 3; ++i) {
        model.reserveVertices(model.vertexCount + 1);
        model.appendVertex();
        model.setPosition(first + i, {step, i, first});
        // Consecutive vertices are joined, so each path brings 3 vertices and 2 edges.
        if (i > 0) model.appendEdge(first + i - 1, first + i);
      }
      model.endChange();
    } else if (step == '-') {
      model.beginChange();
      model.reserveVertices(model.vertexCount + 1000);  // may move the array; adds nothing
      model.endChange();
    } else if (step == 'u') {
      model.undo();
    } else if (step == 'r') {
      model.redo();
    } else if (step == 'c') {
      model.clear();
    } else if (step == 's') {
      model.markSaved();
    }
  }
}

// The paths the model holds, as letters, after checking that each is whole and in place.
std::string pathsIn(const HostModel& model) {
  std::string paths;
  // n whole paths give 3n vertices and 2n edges; "AB" gives 6 and 4, and any other pair of counts
  // means a path was cut or doubled.
  if (model.vertexCount % 3 != 0 || model.edgeCount != model.vertexCount / 3 * 2)
    return "broken counts";
  for (std::int32_t first = 0; first < model.vertexCount; first += 3) {
    // The first vertex's x holds the path's letter, which the other two vertices must repeat.
    const char letter = static_cast<char>(model.position(first).x);
    for (std::int32_t i = 0; i < 3; ++i) {
      if (model.position(first + i) != ModelPosition{letter, i, first}) return "broken vertex";
      if (!model.hostBytesIntact(first + i)) return "host bytes changed";
    }
    // The path starting at vertex first is path first / 3, and its edges sit at 2 * (first / 3);
    // for first = 3 that is edges 2 and 3.
    const std::int32_t edge = first / 3 * 2;
    if (model.edges()[static_cast<std::size_t>(edge)] != ModelEdge{first, first + 1} ||
        model.edges()[static_cast<std::size_t>(edge + 1)] != ModelEdge{first + 1, first + 2}) {
      return "broken edge";
    }
    paths += letter;
  }
  return paths;
}

}  // namespace

TEST(HostModel, UndoRedoAndClearKeepEveryStateTheyLeave) {
  struct Case {
    const char* script;
    const char* paths;
    std::size_t undoSteps, redoSteps;
    bool unsaved;
  };
  // Each case gives a script, the letters expected afterwards, the undo and redo depths, and
  // whether unsaved changes are reported. A clear of a non-empty model is an undo step of its own:
  // "ABc" has depth 3, and "ABcu" gets AB back with the clear as the redo step. Returning to the
  // saved state by undo or redo ("ABsur", "ABscu") reports no unsaved changes, and so does saving
  // after an undo ("ABcus").
  const Case cases[] = {
      {"", "", 0, 0, false},
      {"AB", "AB", 2, 0, true},
      {"ABu", "A", 1, 1, true},
      {"ABuu", "", 0, 2, false},  // back at the start
      {"ABuuu", "", 0, 2, false},
      {"ABuur", "A", 1, 1, true},
      {"ABuurrr", "AB", 2, 0, true},
      {"ABuC", "AC", 2, 0, true},  // a new change drops the redo step
      {"ABc", "", 3, 0, true},
      {"ABcu", "AB", 2, 1, true},
      {"ABcur", "", 3, 0, true},
      {"ABcuuurrr", "", 3, 0, true},
      {"ABcuuurr", "AB", 2, 1, true},
      {"ABcC", "C", 4, 0, true},
      {"ABcCuu", "AB", 2, 2, true},
      {"ABcuC", "ABC", 3, 0, true},
      {"ABcc", "", 3, 0, true},  // clearing an empty model is no step
      {"c", "", 0, 0, false},
      {"AB-", "AB", 2, 0, true},
      {"ABu-", "A", 1, 1, true},  // a call that adds nothing keeps the redo step
      {"ABu-r", "AB", 2, 0, true},
      {"ABs", "AB", 2, 0, false},
      {"ABsu", "A", 1, 1, true},
      {"ABsur", "AB", 2, 0, false},  // back at the saved state
      {"ABsuC", "AC", 2, 0, true},
      {"ABsuCu", "A", 1, 1, true},
      {"ABsc", "", 3, 0, true},
      {"ABscu", "AB", 2, 1, false},
      {"ABs-", "AB", 2, 0, false},
      {"ABcus", "AB", 2, 1, false},
      {"ABcusr", "", 3, 0, true},
  };
  for (const Case& c : cases) {
    HostModel model;
    play(model, c.script);
    EXPECT_EQ(pathsIn(model), c.paths) << c.script;
    EXPECT_EQ(model.undoDepth(), c.undoSteps) << c.script;
    EXPECT_EQ(model.redoDepth(), c.redoSteps) << c.script;
    EXPECT_EQ(model.unsavedChanges(), c.unsaved) << c.script;
  }
}

TEST(HostModel, TheNewestPathIsTheLastChangeStillInTheModel) {
  struct Case {
    const char* script;
    // newestStart is the index where the newest change still in the model begins, or -1 when there
    // is none: "AB" gives 3, "ABu" 0, a clear -1, undoing the clear 3 again, and a call that adds
    // nothing leaves it at 3.
    std::int32_t newestStart;
  };
  const Case cases[] = {{"", -1},    {"A", 0},    {"AB", 3}, {"ABu", 0},
                        {"ABc", -1}, {"ABcu", 3}, {"AB-", 3}};
  for (const Case& c : cases) {
    HostModel model;
    play(model, c.script);
    EXPECT_EQ(model.newestAppendStart(), c.newestStart) << c.script;
  }
}

TEST(HostModel, EndingAChangeTellsWhetherItBecameAnUndoStep) {
  HostModel model;
  model.beginChange();
  // A change in which nothing was appended returns false and adds no undo step; one append is
  // enough for true.
  EXPECT_FALSE(model.endChange());
  model.beginChange();
  model.appendVertex();
  EXPECT_TRUE(model.endChange());
  EXPECT_EQ(model.undoDepth(), 1u);
}

TEST(HostModel, BoundsCoverEveryVertex) {
  HostModel model;
  const ModelPosition positions[] = {{3, -7, 0}, {-2, 5, 9}, {10, 0, -4}};
  for (std::int32_t i = 0; i < 3; ++i) {
    model.appendVertex();
    model.setPosition(i, positions[i]);
  }
  // The box takes each axis's smallest and largest value separately: x over 3, -2 and 10 gives -2
  // to 10, a corner no vertex holds.
  const ModelBounds box = model.bounds();
  ASSERT_FALSE(box.empty);
  EXPECT_EQ(box.low, (ModelPosition{-2, -7, -4}));
  EXPECT_EQ(box.high, (ModelPosition{10, 5, 9}));
}

TEST(HostModel, EachPathKeepsTheClockSecondThatMadeItThroughUndoAndRedo) {
  HostModel model;
  const auto addPath = [&model](std::optional<std::int64_t> second) {
    model.beginChange();
    model.appendVertex();
    // The clock second is handed to endChange and stays with that change, so undo and redo move it
    // along with the path.
    model.endChange(second);
  };
  addPath(100);
  addPath(std::nullopt);  // a plug-in whose clock the host did not see
  addPath(300);
  EXPECT_EQ(model.newestClockSecond(), 300);
  model.undo();
  // With the third path undone the newest is the second, which has no second at all, rather than
  // falling back to the first path's 100.
  EXPECT_EQ(model.newestClockSecond(), std::nullopt);
  model.undo();
  EXPECT_EQ(model.newestClockSecond(), 100);
  model.redo();
  model.redo();
  EXPECT_EQ(model.newestClockSecond(), 300);
  model.clear();
  EXPECT_EQ(model.newestClockSecond(), std::nullopt) << "after a clear no path is the newest";
  model.undo();
  // Undoing the clear brings back the paths and with them the second of the newest one.
  EXPECT_EQ(model.newestClockSecond(), 300);
}
