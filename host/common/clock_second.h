// The seconds a host can show a plug-in's clock, and how it writes them for a person.
//
// Every clock function a plug-in may read answers in whole seconds since 1970-01-01 00:00:00
// UTC, the system's file time included, which counts 100-nanosecond ticks from 1601-01-01 in a
// signed 64-bit number: a second is one the host can show when its file time fits there.
// Portable, so that the reference host's arguments are checked natively too.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

inline constexpr std::int64_t fileTimeTicksPerSecond = 10000000;
inline constexpr std::int64_t fileTimeAt1970 = 116444736000000000;  // the ticks from 1601 to 1970

// 1601-01-01 00:00:00 and 30828-09-14 02:48:05 UTC.
inline constexpr std::int64_t earliestClockSecond = -fileTimeAt1970 / fileTimeTicksPerSecond;
inline constexpr std::int64_t latestClockSecond =
    (std::numeric_limits<std::int64_t>::max() - fileTimeAt1970) / fileTimeTicksPerSecond;

// For a second from earliestClockSecond to latestClockSecond.
constexpr std::int64_t fileTimeOf(std::int64_t second) {
  return second * fileTimeTicksPerSecond + fileTimeAt1970;
}

// "2026-12-12 22:04:41 UTC", for any second a host can show: the C library's own conversion
// may stop in 2038.
inline std::string utcText(std::int64_t second) {
  using namespace std::chrono;
  const sys_seconds time{seconds{second}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{time - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                static_cast<long long>(clock.minutes().count()),
                static_cast<long long>(clock.seconds().count()));
  return text;
}
