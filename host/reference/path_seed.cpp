/*
 * Replays the plug-in's random walk for each candidate seed and keeps the seeds whose steps
 * reproduce a given path exactly. Walk holds the 64-bit generator state. walkMatches draws one
 * offset per axis with a nonzero range for each step between consecutive vertices, and stepMatches
 * compares each coordinate, allowing for 32-bit overflow. stepRange and plainRatio turn a typed
 * ratio and the reference length into the ranges the walk needs.
 */
#include "host/reference/path_seed.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

class Walk {
 public:
  explicit Walk(std::uint32_t seed) : state_(seed) {}

  std::int32_t offset(std::int32_t range) {
    state_ = state_ * 0x0000015A00004E35ull + 1;
    // Example: range 5 gives doubled 10, and a draw of 23 gives 23 % 10 - 5 = -2; for a positive
    // range the offsets run from -range to range - 1.
    const auto draw = static_cast<std::int64_t>((state_ >> 32) & 0x7FFFFFFF);
    const std::int64_t doubled = 2 * std::int64_t{range};
    return static_cast<std::int32_t>(draw % doubled - range);
  }

 private:
  std::uint64_t state_;
};

// A sum beyond 32 bits is the plug-in's choice: it may wrap or stay at the edge; both are
// recognised.
bool stepMatches(std::int32_t from, std::int32_t to, std::int32_t offset) {
  const std::int64_t sum = std::int64_t{from} + offset;
  // Within 32 bits there is exactly one right answer; only an overflowing sum allows either of the
  // two results below.
  if (sum >= INT32_MIN && sum <= INT32_MAX) return to == sum;
  // Unsigned addition wraps modulo 2^32, so INT32_MAX plus 1 gives INT32_MIN.
  const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(from) + static_cast<std::uint32_t>(offset));
  const std::int32_t edge = sum > 0 ? INT32_MAX : INT32_MIN;
  return to == wrapped || to == edge;
}

bool walkMatches(const std::vector<ModelPosition>& path, StepRanges ranges, std::uint32_t seed) {
  Walk walk(seed);
  // A path of zero or one vertex has no steps, so every seed in the range matches it.
  for (std::size_t i = 1; i < path.size(); ++i) {
    // An axis with range 0 takes no draw, so the next axis uses the draw it would have had.
    const std::int32_t dx = ranges.x == 0 ? 0 : walk.offset(ranges.x);
    const std::int32_t dy = ranges.y == 0 ? 0 : walk.offset(ranges.y);
    const std::int32_t dz = ranges.z == 0 ? 0 : walk.offset(ranges.z);
    if (!stepMatches(path[i - 1].x, path[i].x, dx) || !stepMatches(path[i - 1].y, path[i].y, dy) ||
        !stepMatches(path[i - 1].z, path[i].z, dz)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::int32_t> stepRange(double ratio, double referenceLength) {
  const double product = std::trunc(ratio * referenceLength);
  // Example: at 1073741823, twice the range is 2147483646, just inside 32 bits; at -715827882, an
  // offset can reach 3 × 715827882 - 1 = 2147483645.
  if (std::isnan(product) || product < -715827882.0 || product > 1073741823.0) return std::nullopt;
  return static_cast<std::int32_t>(product);
}

std::optional<double> plainRatio(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digit = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // Only text already checked reaches strtod, so its end pointer is not needed.
  return std::strtod(text.c_str(), nullptr);
}

std::vector<std::uint32_t> seedsMatchingPath(const std::vector<ModelPosition>& path,
                                             StepRanges ranges, std::uint32_t first,
                                             std::uint32_t last) {
  std::vector<std::uint32_t> seeds;
  // The counter is 64-bit, so a last of UINT32_MAX ends the loop instead of wrapping back to 0.
  for (std::uint64_t seed = first; seed <= last; ++seed) {
    if (walkMatches(path, ranges, static_cast<std::uint32_t>(seed))) {
      seeds.push_back(static_cast<std::uint32_t>(seed));
    }
  }
  return seeds;
}
