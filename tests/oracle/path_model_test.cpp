// The oracle is the second opinion the plug-in is held against, so it is itself held against
// the published examples and the rules, not against the plug-in.
#include "oracle/path_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/fixtures/published_draws.h"
#include "tests/fixtures/worked_example.h"

namespace {

using oracle::Position;

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Draws are compared in call order, so one skipped or extra call to next() would shift every later
// value.
TEST(OracleDraws, SeedsGiveThePublishedSequences) {
  for (const PublishedDraws& c : publishedDraws()) {
    oracle::Draws draws(c.seed);
    for (std::int32_t expected : c.firstDraws) EXPECT_EQ(draws.next(), expected) << c.name;
  }
}

TEST(OraclePath, WorkedExampleAndAHostThatStopsTakingVertices) {
  const oracle::Parameters parameters{workedExample::vertexTotal, workedExample::ranges};
  EXPECT_EQ(oracle::path(parameters, {0, 0, 0}, workedExample::seed), workedExample::path);
  // The fourth argument caps the vertices taken: 2 keeps the worked path's first two positions,
  // and 0 keeps not even the start.
  EXPECT_EQ(oracle::path(parameters, {0, 0, 0}, workedExample::seed, 2),
            (std::vector<Position>{workedExample::path[0], workedExample::path[1]}));
  EXPECT_TRUE(oracle::path(parameters, {0, 0, 0}, workedExample::seed, 0).empty());
  // A vertex total of 1 or less, down to int32Min, yields the start position alone.
  for (std::int32_t total : {1, 0, -1, int32Min}) {
    EXPECT_EQ(oracle::path({total, {5, 5, 5}}, {3, -4, 5}, 1), (std::vector<Position>{{3, -4, 5}}))
        << total;
  }
}

// Only x moves, so the x steps show the offset span: by the table, a range r > 0 gives -r to r -
// 1, and r < 0 gives -r to -3r - 1 (-5: 5 to 14).
TEST(OraclePath, OffsetsSpanTheirRangeWithinTheWindow) {
  const struct {
    std::int32_t range;
    std::int64_t lowest, highest;
  } cases[] = {
      {1, -1, 0},
      {5, -5, 4},
      {-1, 1, 2},
      {-5, 5, 14},
  };
  for (const auto& c : cases) {
    const auto path = oracle::path({3000, {c.range, 0, 0}}, {0, 0, 0}, 7);
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 1; i < path.size(); ++i) {
      // Widened to 64 bits first, so the subtraction itself cannot overflow.
      const std::int64_t step = std::int64_t{path[i][0]} - path[i - 1][0];
      lowest = std::min(lowest, step);
      highest = std::max(highest, step);
    }
    EXPECT_EQ(lowest, c.lowest) << c.range;
    EXPECT_EQ(highest, c.highest) << c.range;
  }
}

// Past a limit, a range draws the same path as the limit does: int32Max / 2 rounded down for
// positive ranges, and int32Min / 3 truncated toward zero for negative ones.
TEST(OraclePath, RangesBeyondTheWindowTakeItsEdges) {
  const struct {
    std::int32_t given, limited;
  } cases[] = {
      {int32Max, 1073741823},
      {1073741824, 1073741823},
      {int32Min, -715827882},
      {-715827883, -715827882},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oracle::path({40, {c.given, c.given, c.given}}, {0, 0, 0}, 31337),
              oracle::path({40, {c.limited, c.limited, c.limited}}, {0, 0, 0}, 31337))
        << c.given;
  }
}

TEST(OraclePath, CoordinatesStayAtThe32BitEdge) {
  // Negative ranges make every x and y offset at least 715827882, so x is held at int32Max from
  // the second position on, and y, starting from 0, gets there within four steps.
  const auto path = oracle::path({50, {-715827882, -715827882, 0}}, {int32Max - 3, 0, 0}, 99);
  EXPECT_EQ(path.front()[0], int32Max - 3);
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i][0], int32Max);
  EXPECT_EQ(path.back()[1], int32Max);
}

// Seed bounds are inclusive; the cases include negative ranges, the negative limit, and seeds
// beside 0 and beside the 32-bit top.
TEST(OracleSeedSearch, FindsTheSecondOfEveryPathItMadeAndNoOther) {
  const struct {
    oracle::Parameters parameters;
    std::uint32_t seed;
  } cases[] = {
      {{10, {10, 10, 10}}, 1797000000U},
      {{25, {1, 1, 1}}, 12345U},
      {{6, {-5, 0, 7}}, 0xFFFFFFFEU},
      {{8, {0, 100, 0}}, 1U},
      {{4, {1000000, -715827882, 3}}, 2000000000U},
  };
  for (const auto& c : cases) {
    const auto path = oracle::path(c.parameters, {500, -500, 3}, c.seed);
    EXPECT_EQ(oracle::seedsMatchingPath(path, c.parameters.ranges, c.seed - 1, c.seed + 1),
              std::vector<std::uint32_t>{c.seed});
    auto otherRanges = c.parameters.ranges;
    // One more on the x range must leave no seed in the window that fits the same path.
    ++otherRanges[0];
    EXPECT_TRUE(oracle::seedsMatchingPath(path, otherRanges, c.seed - 1, c.seed + 1).empty())
        << c.seed;
  }
  // A path without steps fits every second; a path that stands still fits only zero ranges.
  EXPECT_EQ(oracle::seedsMatchingPath({{4, 5, 6}}, {10, 10, 10}, 7, 9),
            (std::vector<std::uint32_t>{7, 8, 9}));
  const std::vector<Position> still{{4, 5, 6}, {4, 5, 6}};
  EXPECT_EQ(oracle::seedsMatchingPath(still, {0, 0, 0}, 7, 8), (std::vector<std::uint32_t>{7, 8}));
  EXPECT_TRUE(oracle::seedsMatchingPath(still, {10, 0, 0}, 7, 8).empty());
}

TEST(OracleSeedSearch, AStepPastThe32BitEdgeMayWrapOrStayAtTheEdge) {
  // Seed 1000000000 with range 100 on the first axis: the first offset is 33.
  const std::int32_t start = int32Max - 10;
  // int32Max - 10 + 33 passes the maximum by 23, which wraps to int32Min + 22.
  const std::vector<Position> wrapped{{start, 0, 0}, {int32Min + 22, 0, 0}};
  const std::vector<Position> atEdge{{start, 0, 0}, {int32Max, 0, 0}};
  const std::vector<Position> elsewhere{{start, 0, 0}, {int32Max - 1, 0, 0}};
  EXPECT_EQ(oracle::seedsMatchingPath(wrapped, {100, 0, 0}, 1000000000, 1000000000).size(), 1U);
  EXPECT_EQ(oracle::seedsMatchingPath(atEdge, {100, 0, 0}, 1000000000, 1000000000).size(), 1U);
  // A position that is neither wrapped nor clamped fits no seed.
  EXPECT_TRUE(oracle::seedsMatchingPath(elsewhere, {100, 0, 0}, 1000000000, 1000000000).empty());
}

}  // namespace
