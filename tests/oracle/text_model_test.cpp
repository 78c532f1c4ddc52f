/*
 * Checks the oracle's text readers against fixed answers: integer texts wrap at 32 bits, a ratio
 * text times a length truncates to a range, and ratio texts round to the nearest double whatever
 * LC_NUMERIC says.
 */
#include "oracle/text_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Leading white space and one sign are taken, the first other character ends the number, and the
// value is kept modulo 2^32, so 4294967297 gives 1.
TEST(OracleTexts, IntegerTextsWrapAt32Bits) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"", 0},
               {"10", 10},
               {" +42x", 42},
               {"+ 5", 0},
               {"2147483648", int32Min},
               {"-2147483648", int32Min},
               {"4294967297", 1},
               {"4294967295", -1}};
  for (const auto& c : cases) EXPECT_EQ(oracle::integerText(c.text), c.value) << c.text;
}

// The double nearest 0.29 lies just below it, so 0.29 × 100 truncates to 28; infinite, NaN and
// 2^63-or-larger products give 0, and an unsigned inf reads as no number.
TEST(OracleTexts, RatioTextsGiveRanges) {
  const struct {
    const char* text;
    double length;
    std::int32_t range;
  } cases[] = {
      {"0.10", 100, 10},
      {"0.10", 1000, 100},
      {".", 100, 0},
      {".5", 10, 5},
      {"5.", 1, 5},
      {"1e2", 1, 100},
      {"1e", 7, 7},
      {"0x10", 1, 0},
      {"inf", 1, 0},
      {"1,5", 10, 10},
      {"1.2.3", 10, 12},
      {"-0.5", 3, -1},
      {"1.9", 1, 1},
      {"0.29", 100, 28},
      {"0.53", 100, 53},
      {"0.7", 10, 7},
      {"+INF", 5, 0},
      {"-NAN", 5, 0},
      {"1e400", 1, 0},
      {"1e-400", 1e300, 0},
      {"4294967301", 1, 5},
      {"2147483648", 1, int32Min},
      {"0.1", 0, 0},
      {"9.2233720368547758e18", 1, 0},
      {" \t-2.5e+1x", 2, -50},
  };
  for (const auto& c : cases) EXPECT_EQ(oracle::rangeText(c.text, c.length), c.range) << c.text;
}

TEST(OracleTexts, RatioTextsRoundToTheNearestDoubleInEveryLocale) {
  // A locale with a decimal comma, where one exists on this system.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8", "German_Germany.1252"}) {
    // Locales this system lacks are skipped, and the previous locale is restored after the loop.
    if (std::setlocale(LC_NUMERIC, locale) == nullptr) continue;
    SCOPED_TRACE(locale);
    EXPECT_EQ(oracle::ratioText("4.9e-324"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(oracle::ratioText("0.1"), 0.1);
    EXPECT_EQ(oracle::ratioText("2.2250738585072011e-308"), 2.2250738585072009e-308);
    EXPECT_EQ(oracle::ratioText("-1e309"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(oracle::ratioText("1,5"), 1.0);
  }
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
