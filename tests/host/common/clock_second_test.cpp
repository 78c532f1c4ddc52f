/*
 * Checks that utcText gives the UTC calendar text of a signed count of seconds since 1970: before
 * 1970, past the 32-bit signed and unsigned limits, and at both ends of the host clock's range.
 */
#include "host/common/clock_second.h"

#include <gtest/gtest.h>

TEST(ClockSecond, TheCalendarTextOfEverySecondAHostCanShow) {
  const struct {
    std::int64_t second;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00 UTC"},
      {-1, "1969-12-31 23:59:59 UTC"},
      {951782400, "2000-02-29 00:00:00 UTC"},
      {2147483648, "2038-01-19 03:14:08 UTC"},
      {4294967303, "2106-02-07 06:28:23 UTC"},
      {earliestClockSecond, "1601-01-01 00:00:00 UTC"},
      {latestClockSecond, "30828-09-14 02:48:05 UTC"},
  };
  for (const auto& c : cases) EXPECT_EQ(utcText(c.second), c.text) << c.second;
}
