/*
 * These tests check that seedsMatchingPath finds every seed in an inclusive range whose generated
 * steps, under the given step ranges, reproduce a path. The plug-in's own appendRandomPath, run
 * through a HostRecord, supplies the paths to test against. stepRange turns a ratio and a
 * reference length into a whole step range, and plainRatio reads a ratio from text.
 */
#include "host/reference/path_seed.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/reference/host_record.h"
#include "path/random_path.h"

namespace {

// The plug-in's own generator, run against the reference host's model.
std::vector<ModelPosition> pluginPath(const PathParameters& parameters, std::uint32_t seed) {
  HostModel model;
  // The cursor is set away from the origin, so the search must work from wherever the path starts.
  model.cursorX = 500;
  model.cursorY = -500;
  model.cursorZ = 3;
  HostRecord record(model, {});
  appendRandomPath(*record.record(), parameters, seed);
  std::vector<ModelPosition> path;
  for (std::int32_t i = 0; i < model.vertexCount; ++i) path.push_back(model.position(i));
  return path;
}

}  // namespace

TEST(PathSeed, ThePublishedExampleNamesItsSeed) {
  const std::vector<ModelPosition> path{{0, 0, 0}, {33, 71, 0}, {37, 36, 0}, {66, -22, 0}};
  // Only one seed in the twenty-one around it yields this path.
  EXPECT_EQ(seedsMatchingPath(path, {100, 100, 0}, 999999990u, 1000000010u),
            std::vector<std::uint32_t>{1000000000u});
}

TEST(PathSeed, AgreesWithThePlugInsGenerator) {
  struct Case {
    PathParameters parameters;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {{10, 10, 10, 10}, 1797000000u}, {{25, 1, 1, 1}, 12345u},        {{6, -5, 0, 7}, 0xFFFFFFFEu},
      {{8, 0, 100, 0}, 1u},           {{4, 1000000, -715827882, 3}, 2000000000u},
  };
  for (const Case& c : cases) {
    const std::vector<ModelPosition> path = pluginPath(c.parameters, c.seed);
    const StepRanges ranges{c.parameters.rangeX, c.parameters.rangeY, c.parameters.rangeZ};
    // The window seed − 1 to seed + 1 holds three seeds, and only the seed that made the path may
    // match.
    EXPECT_EQ(seedsMatchingPath(path, ranges, c.seed - 1, c.seed + 1), std::vector<std::uint32_t>{c.seed})
        << c.seed;
    const StepRanges otherRanges{ranges.x + 1, ranges.y, ranges.z};
    // Widening the x range by one changes the steps, so no seed may match.
    EXPECT_TRUE(seedsMatchingPath(path, otherRanges, c.seed - 1, c.seed + 1).empty()) << c.seed;
  }
}

TEST(PathSeed, AStepPastThe32BitEdgeMayWrapOrStayAtTheEdge) {
  // Seed 1000000000 with range 100 on the first axis: the first offset is 33.
  const std::int32_t start = 2147483647 - 10;
  // max − 10 + 33 = max + 23, which wraps to min + 22. The search also accepts a step held at max,
  // and nothing else.
  const std::vector<ModelPosition> wrapped{{start, 0, 0}, {-2147483647 - 1 + 22, 0, 0}};
  const std::vector<ModelPosition> atEdge{{start, 0, 0}, {2147483647, 0, 0}};
  const std::vector<ModelPosition> elsewhere{{start, 0, 0}, {2147483647 - 1, 0, 0}};
  EXPECT_EQ(seedsMatchingPath(wrapped, {100, 0, 0}, 1000000000u, 1000000000u).size(), 1u);
  EXPECT_EQ(seedsMatchingPath(atEdge, {100, 0, 0}, 1000000000u, 1000000000u).size(), 1u);
  EXPECT_TRUE(seedsMatchingPath(elsewhere, {100, 0, 0}, 1000000000u, 1000000000u).empty());
}

TEST(PathSeed, APathWithoutStepsFitsEverySecond) {
  const std::vector<ModelPosition> single{{4, 5, 6}};
  // With no steps, every seed in 7..9 matches, which shows that both ends of the range are
  // included.
  EXPECT_EQ(seedsMatchingPath(single, {10, 10, 10}, 7u, 9u), (std::vector<std::uint32_t>{7u, 8u, 9u}));
  const std::vector<ModelPosition> still{{4, 5, 6}, {4, 5, 6}, {4, 5, 6}};
  EXPECT_EQ(seedsMatchingPath(still, {0, 0, 0}, 7u, 8u), (std::vector<std::uint32_t>{7u, 8u}));
  // With range 10 on x, neither seed 7 nor seed 8 leaves x unchanged over both steps.
  EXPECT_TRUE(seedsMatchingPath(still, {10, 0, 0}, 7u, 8u).empty());
}

TEST(PathSeed, RangesAreTruncatedTowardZero) {
  struct Case {
    double ratio, length;
    std::optional<std::int32_t> range;
  };
  const Case cases[] = {
      {0.10, 100, 10},   {0.10, 1000, 100},       {-0.5, 3, -1},         {1.9, 1, 1},
      {-1.9, 1, -1},     {12345, 0, 0},           {0.5, 2147483646.0, 1073741823}, {0.5, 2147483648.0, std::nullopt},
      {-1, 715827882, -715827882}, {-1, 715827883, std::nullopt}, {NAN, 1, std::nullopt},
      {INFINITY, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepRange(c.ratio, c.length), c.range) << c.ratio << " x " << c.length;
  }
}

TEST(PathSeed, PlainRatiosAreSignDigitsAndOnePoint) {
  struct Case {
    const char* text;
    std::optional<double> ratio;
  };
  const Case cases[] = {{"0.10", 0.10}, {"-2", -2.0}, {"+.5", 0.5}, {"5.", 5.0},
                        {"1e2", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
                        {"+INF", std::nullopt}, {"1.2.3", std::nullopt}, {" 1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(plainRatio(c.text), c.ratio) << c.text;
}
