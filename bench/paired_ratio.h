// The generator against its floor on a shared, loaded machine: the two are timed in pairs within
// one run, one right after the other, which one goes first alternating from pair to pair, so that
// what other work does to the machine it does to both sides of a pair alike. The ratio of each
// pair is its own measurement; the figure is their median, with the middle half of them around it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

struct PairedRatio {
  double median = 0;  // of the per-pair ratios a / b
  double lower = 0;   // their first and third quartiles: the spread
  double upper = 0;
  double aSeconds = 0;  // the medians of each side alone
  double bSeconds = 0;
};

inline double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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

// `pairs` pairs of `a` and `b`, each a function that returns the seconds of one measurement.
inline PairedRatio pairedRatio(int pairs, const std::function<double()>& a,
                               const std::function<double()>& b) {
  std::vector<double> ratios, as, bs;
  for (int i = 0; i < pairs; ++i) {
    double ta = 0, tb = 0;
    if (i % 2 == 0) {
      ta = a();
      tb = b();
    } else {
      tb = b();
      ta = a();
    }
    ratios.push_back(ta / tb);
    as.push_back(ta);
    bs.push_back(tb);
  }
  return {medianOf(ratios), quantileOf(ratios, 0.25), quantileOf(ratios, 0.75), medianOf(as),
          medianOf(bs)};
}
