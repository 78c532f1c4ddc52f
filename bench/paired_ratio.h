// The generator against its floor on a shared, loaded machine: the two are timed in pairs within
// one run, one right after the other, so that what other work does to the machine it does to both
// sides of a pair alike. Which side goes first alternates from pair to pair, and each ratio comes
// from two pairs, one in each order: the geometric mean of their two ratios. Whatever going first
// does to a side (after a dialog, the first path runs some 10 to 20 % slower than the second),
// it then does once to each. The figure is the median of these ratios, with the middle half of
// them around it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

struct PairedRatio {
  double median = 0;  // of the ratios a / b, each from two pairs in opposite orders
  double lower = 0;   // their first and third quartiles: the spread
  double upper = 0;
  double aSeconds = 0;  // the medians of each side alone
  double bSeconds = 0;
};

inline double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double quantileOf(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// Seconds of one go of `work`.
inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds of `a` and of `b`, timed one right after the other.
using TimedPair = std::pair<double, double>;

// 2 * `ratios` pairs: `pair(aFirst)` times both sides in that order, `a` first in every other one.
inline PairedRatio pairedRatio(int ratios, const std::function<TimedPair(bool aFirst)>& pair) {
  std::vector<double> combined, as, bs;
  for (int i = 0; i < ratios; ++i) {
    const auto [a1, b1] = pair(true);
    const auto [a2, b2] = pair(false);
    combined.push_back(std::sqrt((a1 / b1) * (a2 / b2)));
    as.insert(as.end(), {a1, a2});
    bs.insert(bs.end(), {b1, b2});
  }
  return {medianOf(combined), quantileOf(combined, 0.25), quantileOf(combined, 0.75), medianOf(as),
          medianOf(bs)};
}

// The same for `a` and `b`, each a function that returns the seconds of one measurement.
inline PairedRatio pairedRatio(int ratios, const std::function<double()>& a,
                               const std::function<double()>& b) {
  return pairedRatio(ratios, [&](bool aFirst) {
    TimedPair times;
    if (aFirst) {
      times.first = a();
      times.second = b();
    } else {
      times.second = b();
      times.first = a();
    }
    return times;
  });
}
