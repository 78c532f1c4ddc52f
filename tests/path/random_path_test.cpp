/*
 * Tests appendRandomPath against a recording fake host and an independent oracle. Each test sets
 * up the fake's model, cursor and fault hooks, runs the path, and compares positions, edges and
 * the recorded host calls with the oracle's path or a fixed worked example. Several tests reseed
 * and draw from the global random source to count how many draws a path took, which works because
 * a run with a seed leaves the source exactly where those draws end. generateRandomPath is reached
 * through the globals hostInterface and pathParameters, and the test clears hostInterface
 * afterwards.
 */
#include "path/random_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "path/random_source.h"
#include "plugin/plugin_state.h"
#include "oracle/path_model.h"
#include "tests/fixtures/recording_host.h"
#include "tests/fixtures/worked_example.h"

namespace {

using Calls = std::vector<HostCall>;
using Edges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The path the oracle gives for the same seed, parameters and start.
std::vector<Position> independentPath(std::uint32_t seed, PathParameters p, Position start) {
  // The oracle takes the vertex total and an X, Y, Z range triple, then the start and the seed, so
  // the field order here must match PathParameters.
  return oracle::path({p.vertexTotal, {p.rangeX, p.rangeY, p.rangeZ}}, start, seed);
}

// Collects positions from index from up to the host's current vertexCount, so a start of 3 on an
// 8-vertex model gives the path's five vertices.
std::vector<Position> positions(const RecordingHost& host, std::int32_t from) {
  std::vector<Position> result;
  for (std::int32_t i = from; i < host.vertexCount; ++i) result.push_back(host.position(i));
  return result;
}

// Checks the worked example end to end: the count returned, every position, the edge list, the
// exact host call sequence, no contract breach in the binding, and host-owned bytes left as the
// host wrote them.
TEST(RandomPath, WorkedExampleGivesKnownPathAndHostCalls) {
  RecordingHost host;
  const auto [rangeX, rangeY, rangeZ] = workedExample::ranges;
  const std::int32_t added = appendRandomPath(
      host.record(), {workedExample::vertexTotal, rangeX, rangeY, rangeZ}, workedExample::seed);

  EXPECT_EQ(added, workedExample::vertexTotal);
  EXPECT_EQ(positions(host, 0), workedExample::path);
  EXPECT_EQ(host.edges, workedExample::edges);
  EXPECT_EQ(host.calls(), workedExample::hostCalls);
  EXPECT_TRUE(host.binding().breaches().empty());
  EXPECT_TRUE(host.hostBytesIntact());
}

TEST(RandomPath, ArrayMovedOnEveryAppendIsFollowed) {
  RecordingHost host;
  host.moveOnAppend = true;  // the old block becomes inaccessible: a stale pointer would fault
  host.cursorX = -7;
  host.cursorY = 5;
  host.cursorZ = 1000;
  // A nonzero cursor on all three axes also checks that the path starts at the cursor, here (-7,
  // 5, 1000), rather than at the origin.
  const PathParameters p{300, 50, 3, 1000};
  appendRandomPath(host.record(), p, 424242);
  EXPECT_EQ(positions(host, 0), independentPath(424242, p, {-7, 5, 1000}));
  EXPECT_TRUE(host.hostBytesIntact());
}

// With three vertices already present, the path takes indices 3 to 7 and its edges join 3-4
// through 6-7, so no edge links the old vertex 2 to the new vertex 3.
TEST(RandomPath, ExistingModelKeepsItsVerticesAndPathIndicesContinue) {
  RecordingHost host;
  host.addVertex({1, 2, 3});
  host.addVertex({4, 5, 6});
  host.addVertex({7, 8, 9});
  host.addEdge(0, 1);
  host.addEdge(1, 2);
  host.cursorX = 10;
  const PathParameters p{5, 10, 10, 10};

  EXPECT_EQ(appendRandomPath(host.record(), p, 77), 5);

  EXPECT_EQ(host.vertexCount, 8);
  EXPECT_EQ(positions(host, 0).front(), (Position{1, 2, 3}));
  EXPECT_EQ(host.position(2), (Position{7, 8, 9}));
  // Only cursorX is set, so the oracle starts from (10, 0, 0), not from the last existing vertex
  // (7, 8, 9).
  EXPECT_EQ(positions(host, 3), independentPath(77, p, {10, 0, 0}));
  EXPECT_EQ(host.edges, (Edges{{0, 1}, {1, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}));
  // The first reservation asks for the existing 3 vertices plus one; each later reservation grows
  // by one.
  EXPECT_EQ(host.calls()[0], (HostCall{HostCall::reserveVertices, 4}));
  // Index 4 follows reserve and append for two vertices, so it is the first edge reservation: the
  // existing 2 edges plus one.
  EXPECT_EQ(host.calls()[4], (HostCall{HostCall::reserveEdges, 3}));
}

// Any vertexTotal of one or less, including 0 and INT32_MIN, still appends exactly one vertex at
// the cursor, with no edge and no edge reservation.
class RandomPathSingleVertex : public testing::TestWithParam<std::int32_t> {};

TEST_P(RandomPathSingleVertex, AddsOneVertexAtTheCursorAndNoEdge) {
  RecordingHost host;
  host.cursorX = 3;
  host.cursorY = -4;
  host.cursorZ = 5;
  EXPECT_EQ(appendRandomPath(host.record(), {GetParam(), 100, 100, 100}, 1), 1);
  EXPECT_EQ(positions(host, 0), (std::vector<Position>{{3, -4, 5}}));
  EXPECT_EQ(host.calls(), (Calls{{HostCall::reserveVertices, 1}, {HostCall::appendVertex}}));
  // The source was seeded with 1 and nothing was drawn from it.
  EXPECT_EQ(nextRandom(), 346);
}

INSTANTIATE_TEST_SUITE_P(OneOrLess, RandomPathSingleVertex, testing::Values(1, 0, -1, INT32_MIN));

// drawsPerStep is the number of nonzero ranges, since an axis whose range is 0 consumes no draw. A
// 10-vertex path has 9 steps, so the path advances the source by 9 * drawsPerStep draws.
TEST(RandomPath, ZeroRangesTakeNoDraw) {
  struct Case {
    PathParameters parameters;
    int drawsPerStep;
  };
  for (const Case& c : {Case{{10, 0, 0, 0}, 0}, Case{{10, 0, 7, 9}, 2}, Case{{10, 5, 0, 9}, 2},
                        Case{{10, 5, 7, 0}, 2}, Case{{10, 5, 7, 9}, 3}}) {
    RecordingHost host;
    appendRandomPath(host.record(), c.parameters, 2024);
    EXPECT_EQ(positions(host, 0), independentPath(2024, c.parameters, {0, 0, 0}));
    // The source continues exactly where the path left it.
    seedRandom(2024);
    // Replays the expected number of draws by hand to find the value the source should give next.
    for (int i = 0; i < 9 * c.drawsPerStep; ++i) nextRandom();
    const std::int32_t expectedNext = nextRandom();
    // A second run with the same seed reseeds the source, so the next draw after it shows how many
    // draws the path took.
    RecordingHost again;
    appendRandomPath(again.record(), c.parameters, 2024);
    EXPECT_EQ(nextRandom(), expectedNext) << c.drawsPerStep << " draws per step";
  }
}

// Offsets are X differences of consecutive vertices over 2000 steps. A positive range r gives -r
// through r - 1, e.g. 5 gives -5 to 4. A negative range r gives -r through 3(-r) - 1, e.g. -5
// gives 5 to 14.
TEST(RandomPath, OffsetsCoverTheirRange) {
  struct Case {
    std::int32_t range;
    std::int32_t lowest;
    std::int32_t highest;
  };
  for (const Case& c : {Case{1, -1, 0}, Case{5, -5, 4}, Case{-1, 1, 2}, Case{-5, 5, 14}}) {
    RecordingHost host;
    appendRandomPath(host.record(), {2001, c.range, 0, 0}, 9);
    std::int32_t lowest = INT32_MAX, highest = INT32_MIN;
    for (std::int32_t i = 1; i < host.vertexCount; ++i) {
      const std::int32_t offset = host.position(i)[0] - host.position(i - 1)[0];
      lowest = std::min(lowest, offset);
      highest = std::max(highest, offset);
    }
    EXPECT_EQ(lowest, c.lowest) << "range " << c.range;
    EXPECT_EQ(highest, c.highest) << "range " << c.range;
  }
}

// A range past either edge of the window must give the same path as the edge itself. This is
// checked against a run with the edge value and against the oracle given that value.
TEST(RandomPath, RangesOutsideTheWindowAreLimited) {
  struct Case {
    std::int32_t given;
    std::int32_t limited;
  };
  // The window's edges, written out: 2^30 - 1 and -715827882, the largest k with 3k - 1 in 31 bits.
  for (const Case& c :
       {Case{INT32_MAX, 1073741823}, Case{1073741824, 1073741823}, Case{INT32_MIN, -715827882},
        Case{-715827883, -715827882}, Case{-715827882, -715827882}, Case{1073741823, 1073741823}}) {
    RecordingHost limited;
    appendRandomPath(limited.record(), {50, c.given, c.given, c.given}, 31337);
    RecordingHost reference;
    appendRandomPath(reference.record(), {50, c.limited, c.limited, c.limited}, 31337);
    EXPECT_EQ(positions(limited, 0), positions(reference, 0)) << "range " << c.given;
    EXPECT_EQ(positions(limited, 0),
              independentPath(31337, {50, c.limited, c.limited, c.limited}, {0, 0, 0}));
  }
  // At the upper edge, the expected offset is written as the draw modulo 2147483646 minus the
  // range.
  EXPECT_EQ(stepOffset(2147483647, 1073741823), 2147483647 % 2147483646 - 1073741823);
  EXPECT_EQ(stepOffset(1431655763, -715827882), 2147483645);  // the largest offset of all
}

// Starting 10 from an int32 bound, 200 steps must reach the bound on some axis without wrapping.
// Growth at every step is checked only for the upper bound.
TEST(RandomPath, PositionsSaturateAtTheModelBounds) {
  struct Case {
    std::int32_t cursor;
    std::int32_t range;
    std::int32_t bound;
  };
  for (const Case& c : {Case{INT32_MAX - 10, minimumRange, INT32_MAX},
                        Case{INT32_MIN + 10, maximumRange, INT32_MIN}}) {
    RecordingHost host;
    host.cursorX = c.cursor;
    host.cursorY = c.cursor;
    host.cursorZ = c.cursor;
    // A negative range moves up at every step; the largest range reaches down quickly.
    appendRandomPath(host.record(), {200, c.range, c.range, c.range}, 5);
    bool reachedBound = false;
    for (std::int32_t i = 1; i < host.vertexCount; ++i) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::int64_t previous = host.position(i - 1)[axis];
        const std::int64_t current = host.position(i)[axis];
        // Never wrapped: a step toward the bound never jumps to the far side.
        if (c.bound == INT32_MAX) {
          EXPECT_GE(current, previous);
        }
        // Set when any axis of any vertex after the first lands exactly on the bound.
        reachedBound = reachedBound || current == c.bound;
      }
    }
    EXPECT_TRUE(reachedBound) << "cursor " << c.cursor;
  }
}

TEST(RandomPath, AppendThatDoesNotGrowTheCountStopsThePath) {
  // refuseAppendsFrom(stopAt + 1) lets stopAt appends grow the count. The path then keeps stopAt
  // vertices and stopAt - 1 edges, none to the existing vertex 0; e.g. stopAt 3 gives 4 vertices
  // and 2 edges.
  for (int stopAt : {0, 1, 3}) {
    RecordingHost host;
    host.addVertex({9, 9, 9});
    host.binding().refuseAppendsFrom(stopAt + 1);
    const std::int32_t added = appendRandomPath(host.record(), {10, 100, 100, 100}, 3);

    EXPECT_EQ(added, stopAt) << "stop at " << stopAt;
    EXPECT_EQ(host.vertexCount, 1 + stopAt);
    EXPECT_EQ(host.edgeCount, stopAt > 0 ? stopAt - 1 : 0);
    // The failed append is the host's last call: one reservation and one append per vertex
    // tried, an edge for each step before it.
    const auto count = [&](HostCall::Kind kind) {
      return std::count_if(host.calls().begin(), host.calls().end(),
                           [kind](const HostCall& c) { return c.kind == kind; });
    };
    EXPECT_EQ(count(HostCall::reserveVertices), stopAt + 1);
    EXPECT_EQ(count(HostCall::appendVertex), stopAt + 1);
    EXPECT_EQ(count(HostCall::reserveEdges), stopAt > 0 ? stopAt - 1 : 0);
    EXPECT_EQ(host.calls().back().kind, HostCall::appendVertex);
    EXPECT_TRUE(host.binding().breaches().empty());
    EXPECT_EQ(host.position(0), (Position{9, 9, 9}));
    EXPECT_TRUE(host.hostBytesIntact());
  }
}

// A host whose counts cannot be trusted gets no call that would need them.
RecordingHost* droppingHost = nullptr;
HostEdgeAppend appendEdgeBeforeDropping = nullptr;
// Forwards to the recorded appendEdge, then zeroes the host's vertex count. The two globals carry
// the host and the forwarded function because a plain function pointer holds no state.
void VAGREL_CALL appendEdgeThenDropVertices(std::int32_t first, std::int32_t second) {
  appendEdgeBeforeDropping(first, second);
  droppingHost->vertexCount = 0;
}

// On an empty model, the path appends two vertices and one edge, and then the count falls to 0. At
// a count of INT32_MAX, the host gets no call at all.
TEST(RandomPath, UntrustworthyHostCountsStopThePathWithoutAFurtherCall) {
  struct Case {
    const char* what;
    std::int32_t vertexCount;  // the model before the path
    bool dropsVerticesAtFirstEdge;
    std::int32_t added;
    Calls calls;
  };
  using K = HostCall;
  const Case cases[] = {
      // The next vertex would have no predecessor to step from.
      {"the vertex count falls to 0",
       0,
       true,
       2,
       {{K::reserveVertices, 1},
        {K::appendVertex},
        {K::reserveVertices, 2},
        {K::appendVertex},
        {K::reserveEdges, 1},
        {K::appendEdge, 0, 1}}},
      // One more vertex would wrap the count.
      {"the vertex count is at the 32-bit limit", INT32_MAX, false, 0, {}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.vertexCount = c.vertexCount;
    // A copy, so appendEdge can be swapped for this case without changing the host's own record,
    // which still holds the function to forward to.
    HostInterface record = host.record();
    droppingHost = &host;
    appendEdgeBeforeDropping = host.record().appendEdge;
    if (c.dropsVerticesAtFirstEdge) record.appendEdge = appendEdgeThenDropVertices;
    EXPECT_EQ(appendRandomPath(record, {10, 5, 5, 5}, 3), c.added) << c.what;
    EXPECT_EQ(host.calls(), c.calls) << c.what;
  }
}

// The path starts at index 1, after the existing vertex, from the default cursor (0, 0, 0).
TEST(RandomPath, ArrayMovedOnEveryHostCallIsFollowed) {
  RecordingHost host;
  host.moveOnEveryCall = true;  // the edge calls too: a vertex pointer kept across them is stale
  host.addVertex({4, 4, 4});
  const PathParameters p{60, 20, 30, 40};
  EXPECT_EQ(appendRandomPath(host.record(), p, 8080), 60);
  EXPECT_EQ(positions(host, 1), independentPath(8080, p, {0, 0, 0}));
  EXPECT_TRUE(host.binding().breaches().empty());
  EXPECT_TRUE(host.hostBytesIntact());
}

// A host that does not do what a call asks gets no further call: the path stops right after
// the call that showed the fault, the binding sees no breach of the contract, and what the
// host holds beyond the path's own vertices keeps the host's values.
TEST(RandomPath, HostFaultStopsThePathAtTheCallThatShowedIt) {
  using K = HostCall::Kind;
  struct Case {
    const char* what;
    K kind;          // the host misbehaves after this call...
    int occurrence;  // ...the n-th of its kind (1: the first)
    std::function<void(RecordingHost&)> fault;
    std::int32_t added;  // vertices of the path in the model afterwards
  };
  const Position strayPosition{777, -777, 7};
  const auto addsVertex = [strayPosition](RecordingHost& h) { h.addVertex(strayPosition); };
  // added counts the path's vertices in the model when the fault shows. E.g. the second edge
  // reservation follows the third vertex's append, so a fault there leaves 3.
  const Case cases[] = {
      {"an edge reservation adds a vertex", K::reserveEdges, 2, addsVertex, 3},
      {"an edge reservation drops a vertex", K::reserveEdges, 2,
       [](RecordingHost& h) { --h.vertexCount; }, 3},
      {"an append adds two vertices", K::appendVertex, 4, addsVertex, 3},
      {"the first append adds two vertices", K::appendVertex, 1, addsVertex, 0},
      {"the vertex list becomes null in the middle of the path", K::appendVertex, 5,
       [](RecordingHost& h) { h.vertices = nullptr; }, 4},
      {"the vertex list becomes null at an edge", K::appendEdge, 3,
       [](RecordingHost& h) { h.vertices = nullptr; }, 4},
      {"a vertex reservation changes the edge count", K::reserveVertices, 3,
       [](RecordingHost& h) { h.addEdge(0, 0); }, 2},
      {"an edge append leaves the edge count", K::appendEdge, 2,
       [](RecordingHost& h) {
         h.edges.pop_back();
         --h.edgeCount;
       },
       3},
      {"an edge append adds two edges", K::appendEdge, 1, [](RecordingHost& h) { h.addEdge(0, 0); },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost host;
    host.moveOnAppend = true;
    int seen = 0;
    // The fault runs right after the chosen occurrence of its call kind, so the path first meets
    // it on its next check of the host.
    host.afterEachCall = [&](K kind) {
      if (kind == c.kind && ++seen == c.occurrence) c.fault(host);
    };
    const PathParameters p{10, 50, 50, 50};
    const std::int32_t added = appendRandomPath(host.record(), p, 99);

    EXPECT_EQ(added, c.added);
    ASSERT_FALSE(host.calls().empty());
    // The faulted call must be the last one recorded and must occur exactly occurrence times.
    EXPECT_EQ(host.calls().back().kind, c.kind) << "a call came after the fault";
    EXPECT_EQ(std::count_if(host.calls().begin(), host.calls().end(),
                            [&](const HostCall& call) { return call.kind == c.kind; }),
              c.occurrence);
    for (const ContractBreach& breach : host.binding().breaches()) {
      ADD_FAILURE() << breach.rule << ": " << breach.what;
    }
    // A null vertex list leaves nothing to inspect.
    if (host.vertices == nullptr) continue;
    // The path's vertices as the oracle gives them; after them only what the host put there.
    const std::vector<Position> path = independentPath(99, p, {0, 0, 0});
    // Vertices past the path may hold only the stray position or this fill value on all three
    // axes.
    const auto filler = static_cast<std::int32_t>(0xA5A5A5A5U);
    for (std::int32_t i = 0; i < host.vertexCount; ++i) {
      const Position at = host.position(i);
      if (i < added) {
        EXPECT_EQ(at, path[static_cast<std::size_t>(i)]) << "vertex " << i;
      } else {
        EXPECT_TRUE(at == strayPosition || at == (Position{filler, filler, filler}))
            << "vertex " << i << " was written after the fault";
      }
    }
    // Every vertex, the path's own included, must keep its host-owned bytes equal to hostByte.
    for (std::int32_t i = 0; i < host.vertexCount; ++i) {
      for (std::uint8_t b : host.vertices[i].hostData) ASSERT_EQ(b, RecordingHost::hostByte);
    }
  }
}

TEST(RandomPath, NullArrayAfterAppendStopsThePath) {
  RecordingHost host;
  HostVertex* nowhere = nullptr;
  // A null array behind vertexList makes the first append look failed, so the path stops after one
  // reservation and one append, adding nothing.
  host.record().vertexList = &nowhere;
  EXPECT_EQ(appendRandomPath(host.record(), {10, 1, 1, 1}, 3), 0);
  EXPECT_EQ(host.calls().size(), 2U);
}

// generateRandomPath reads the two globals and seeds from the clock, so any second between the
// readings taken before and after the call is accepted. hostInterface is cleared because the host
// goes out of scope.
TEST(RandomPath, GenerateRandomPathUsesTheGlobalsAndTheClockSeed) {
  RecordingHost host;
  host.cursorY = 12;
  hostInterface = &host.record();
  pathParameters = {25, 1000, 2000, 3000};
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_EQ(generateRandomPath(), 25);
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  hostInterface = nullptr;

  bool matched = false;
  for (std::uint32_t seed = before; seed <= after; ++seed) {
    // cursorY is 12, so the oracle starts from (0, 12, 0).
    matched = matched || positions(host, 0) == independentPath(seed, pathParameters, {0, 12, 0});
  }
  EXPECT_TRUE(matched);
}

}  // namespace
