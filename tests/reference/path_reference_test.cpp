/*
 * Tests the path reference against fixed numbers: the draw sequence for given seeds, paths built
 * from parameters, a start, a seed and a vertex limit, and the conversion of integer and ratio
 * texts. Because every expectation is a literal, any change in the reference's arithmetic shows up
 * as a mismatch here.
 */
#include "host/validate/path_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using reference::Position;

// Each seed's first draws are listed in order. The seeds include both 0 and 0xFFFFFFFF.
TEST(ReferenceDraws, SeedsGiveKnownSequences) {
  const struct {
    std::uint32_t seed;
    std::vector<std::int32_t> draws;
  } cases[] = {
      {0, {0, 346, 13854878, 1621890440, 816282396}},
      {12345, {4271370, 1382990846, 2021515706, 1387358403, 189252802}},
      {1000000000, {255137333, 536066971, 183627504, 1754930465, 1801279129, 1651155442}},
      {0xFFFFFFFFU, {19674, 386986254, 633379648, 1472523813, 1500523719}},
  };
  for (const auto& c : cases) {
    reference::Draws draws(c.seed);
    for (std::int32_t expected : c.draws) EXPECT_EQ(draws.next(), expected) << "seed " << c.seed;
  }
}

TEST(ReferencePath, WorkedExample) {
  reference::Parameters parameters;
  parameters.vertexTotal = 4;
  parameters.ranges = {100, 100, 0};
  // The first vertex is the start itself. With a z range of 0, z never moves.
  const std::vector<Position> expected = {{0, 0, 0}, {33, 71, 0}, {37, 36, 0}, {66, -22, 0}};
  // The fourth argument limits how many vertices come out: 1000 gives all 4, 2 gives the first
  // two, and 0 gives none.
  EXPECT_EQ(reference::path(parameters, {0, 0, 0}, 1000000000, 1000), expected);
  EXPECT_EQ(reference::path(parameters, {0, 0, 0}, 1000000000, 2),
            (std::vector<Position>{{0, 0, 0}, {33, 71, 0}}));
  EXPECT_TRUE(reference::path(parameters, {0, 0, 0}, 1000000000, 0).empty());
}

TEST(ReferencePath, NegativeRangeStepsUpAndLimitsApply) {
  reference::Parameters parameters;
  parameters.vertexTotal = 200;
  parameters.ranges = {-5, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  // The ranges combine a negative value and both int32 extremes, and the path uses seed 7 over 200
  // vertices.
  const auto path = reference::path(parameters, {0, 0, 0}, 7, 1000);
  ASSERT_EQ(path.size(), 200U);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const std::int64_t dx = std::int64_t{path[i][0]} - path[i - 1][0];
    // With a range of -5, every x step is between 5 and 14, so x only moves upward.
    EXPECT_GE(dx, 5);
    EXPECT_LE(dx, 14);
  }
  // The largest range is limited to 2^30 - 1 and the smallest to -715827882.
  for (std::size_t i = 1; i < path.size(); ++i) {
    EXPECT_LE(std::abs(std::int64_t{path[i][1]} - path[i - 1][1]), std::int64_t{1} << 30);
  }
  // With the smallest int32 as its range, z must step up by at least 715827882 on the first step.
  EXPECT_EQ(path[1][2] - path[0][2] >= 715827882, true);
}

TEST(ReferencePath, PositionsHoldAtTheBounds) {
  reference::Parameters parameters;
  parameters.vertexTotal = 50;
  parameters.ranges = {-715827882, -715827882, 0};
  // The start is 3 below the int32 maximum and the x range is large, so every later x is expected
  // to stop at the maximum rather than wrap.
  const auto path = reference::path(parameters, {std::numeric_limits<std::int32_t>::max() - 3, 0, 0}, 99, 1000);
  EXPECT_EQ(path.front()[0], std::numeric_limits<std::int32_t>::max() - 3);
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i][0], std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(path.back()[1], std::numeric_limits<std::int32_t>::max());
}

// Integers wrap modulo 2^32: 2147483648 gives the int32 minimum, 4294967297 gives 1 and 4294967295
// gives -1. A space between sign and digits, and the empty text, give 0.
TEST(ReferenceConversion, IntegerTexts) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"", 0}, {"10", 10}, {" +42x", 42}, {"+ 5", 0}, {"2147483648", std::numeric_limits<std::int32_t>::min()},
               {"-2147483648", std::numeric_limits<std::int32_t>::min()}, {"4294967297", 1}, {"4294967295", -1}};
  for (const auto& c : cases) EXPECT_EQ(reference::integerText(c.text), c.value) << c.text;
}

// The ratio is multiplied by the length and truncated. For example, 0.29 times 100 yields 28, the
// double product falling just below 29. "1e", "1,5" and "1.2.3" read as 1, 1 and 1.2. Hex,
// infinities and NaN give 0, 4294967301 keeps its low 32 bits (5), and 2^63 gives 0.
TEST(ReferenceConversion, RatioTextsAndRanges) {
  const struct {
    const char* text;
    double length;
    std::int32_t range;
  } cases[] = {
      {"0.10", 100, 10}, {"0.10", 1000, 100}, {".", 100, 0}, {".5", 10, 5}, {"5.", 1, 5}, {"1e2", 1, 100},
      {"1e", 7, 7}, {"0x10", 1, 0}, {"inf", 1, 0}, {"1,5", 10, 10}, {"1.2.3", 10, 12}, {"-0.5", 3, -1},
      {"1.9", 1, 1}, {"0.29", 100, 28}, {"0.53", 100, 53}, {"+INF", 5, 0}, {"-NAN", 5, 0}, {"1e400", 1, 0},
      {"1e-400", 1e300, 0}, {"4294967301", 1, 5}, {"2147483648", 1, std::numeric_limits<std::int32_t>::min()},
      {"0.1", 0, 0}, {"9.2233720368547758e18", 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(reference::rangeText(c.text, c.length), c.range) << c.text;
  // A subnormal text keeps its exact value, and the last case expects the two decimal texts to
  // parse to the same double.
  EXPECT_EQ(reference::ratioText("4.9e-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(reference::ratioText("0.1"), 0.1);
  EXPECT_EQ(reference::ratioText("2.2250738585072011e-308"), 2.2250738585072009e-308);
}

}  // namespace
