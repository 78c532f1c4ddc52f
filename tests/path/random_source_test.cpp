#include "path/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace {

std::vector<std::int32_t> draws(std::size_t count) {
  std::vector<std::int32_t> result;
  for (std::size_t i = 0; i < count; ++i) result.push_back(nextRandom());
  return result;
}

struct SeedCase {
  std::uint32_t seed;
  std::vector<std::int32_t> firstDraws;
};

class RandomSourceSeeds : public testing::TestWithParam<SeedCase> {};

TEST_P(RandomSourceSeeds, SeedGivesKnownDraws) {
  const SeedCase& c = GetParam();
  seedRandom(c.seed);
  EXPECT_EQ(draws(c.firstDraws.size()), c.firstDraws);
}

INSTANTIATE_TEST_SUITE_P(
    KnownSequences, RandomSourceSeeds,
    testing::Values(
        SeedCase{0, {0, 346, 13854878, 1621890440, 816282396}},
        SeedCase{1, {346, 13854878, 1621890440, 816282396, 1778554774}},
        SeedCase{12345, {4271370, 1382990846, 2021515706, 1387358403, 189252802}},
        SeedCase{1000000000,
                 {255137333, 536066971, 183627504, 1754930465, 1801279129, 1651155442}},
        SeedCase{0xFFFFFFFFU, {19674, 386986254, 633379648, 1472523813, 1500523719}}));

TEST(RandomSource, ReseedingRestartsTheSequence) {
  seedRandom(12345);
  const auto first = draws(4);
  seedRandom(99);
  (void)draws(17);
  seedRandom(12345);
  EXPECT_EQ(draws(4), first);
}

TEST(RandomSource, FirstDrawsOfSeedsOneApartDifferBy346Or347) {
  for (std::uint32_t seed : {0U, 1U, 1700000000U, 0x7FFFFFFFU, 0xFFFFFFFEU}) {
    seedRandom(seed);
    const std::int64_t a = nextRandom();
    seedRandom(seed + 1);
    const std::int64_t b = nextRandom();
    const std::int64_t difference = ((b - a) % 2147483648 + 2147483648) % 2147483648;
    EXPECT_TRUE(difference == 346 || difference == 347) << "seed " << seed << ": " << difference;
  }
}

TEST(RandomSource, DrawsStayWithin31Bits) {
  seedRandom(0xDEADBEEFU);
  for (int i = 0; i < 100000; ++i) {
    const std::int32_t d = nextRandom();
    ASSERT_GE(d, 0);
  }
}

TEST(RandomSource, SeedIsTheLow32BitsOfTheSecond) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {0, 0},
      {(std::int64_t{1} << 31) + 5, 0x80000005U},  // past 2038-01-19 03:14:07 UTC
      {(std::int64_t{1} << 32) + 7, 7},            // past 2106-02-07 06:28:15 UTC
      {-1, 0xFFFFFFFFU},                           // what a failing clock reports
  };
  for (const Case& c : cases) EXPECT_EQ(seedFromSeconds(c.seconds), c.seed) << c.seconds << " s";
}

TEST(RandomSource, ClockSeedIsTheCurrentSecond) {
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t seed = clockSeed();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_GE(seed, before);
  EXPECT_LE(seed, after);
}

}  // namespace
