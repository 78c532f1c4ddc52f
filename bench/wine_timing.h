// The clocks of the 32-bit benchmarks under Wine: the wall clock, and the thread's own run time.
#pragma once

#include <windows.h>

#include <chrono>

using BenchClock = std::chrono::steady_clock;

inline double millisecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Seconds this thread has run, in user and kernel mode: unlike the wall clock, not stretched
// by other processes on a loaded machine.
inline double threadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 1e-7;
}
