/*
 * Tests the global random source: seedRandom sets its state and nextRandom draws from it. It is
 * checked against published sequences, reseeding, the spacing of first draws of adjacent seeds,
 * and the 31-bit range of draws. seedFromSeconds and clockSeed are checked to take the low 32 bits
 * of a second count and the current time. All tests share one global state, so each reseeds before
 * it draws.
 */
#include "path/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <vector>

#include "tests/fixtures/published_draws.h"

namespace {

// Draws count values in order from the source's current state.
std::vector<std::int32_t> draws(std::size_t count) {
  std::vector<std::int32_t> result;
  for (std::size_t i = 0; i < count; ++i) result.push_back(nextRandom());
  return result;
}

}  // namespace

// How the test names show a row, instead of its bytes.
void PrintTo(const PublishedDraws& row, std::ostream* out) { *out << "seed " << row.seed; }

namespace {

class RandomSourceSeeds : public testing::TestWithParam<PublishedDraws> {};

TEST_P(RandomSourceSeeds, SeedGivesKnownDraws) {
  const PublishedDraws& c = GetParam();
  seedRandom(c.seed);
  EXPECT_EQ(draws(c.firstDraws.size()), c.firstDraws);
}

// Each row's name field labels its instantiated test.
INSTANTIATE_TEST_SUITE_P(KnownSequences, RandomSourceSeeds, testing::ValuesIn(publishedDraws()),
                         [](const testing::TestParamInfo<PublishedDraws>& info) {
                           return info.param.name;
                         });

// The 17 draws under another seed in between must not carry into the restarted sequence.
TEST(RandomSource, ReseedingRestartsTheSequence) {
  seedRandom(12345);
  const auto first = draws(4);
  seedRandom(99);
  (void)draws(17);
  seedRandom(12345);
  EXPECT_EQ(draws(4), first);
}

TEST(RandomSource, FirstDrawsOfSeedsOneApartDifferBy346Or347) {
  // Seeds include 0x7FFFFFFF and 0xFFFFFFFE, whose successors cross the 31-bit and reach the
  // 32-bit limits.
  for (std::uint32_t seed : {0U, 1U, 1700000000U, 0x7FFFFFFFU, 0xFFFFFFFEU}) {
    seedRandom(seed);
    const std::int64_t a = nextRandom();
    seedRandom(seed + 1);
    const std::int64_t b = nextRandom();
    // Reduced modulo 2^31 into 0 to 2^31 - 1, so a second draw that wrapped past the top still
    // measures as a small forward step.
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
  // clockSeed must lie between two std::time readings taken around it.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t seed = clockSeed();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_GE(seed, before);
  EXPECT_LE(seed, after);
}

}  // namespace
