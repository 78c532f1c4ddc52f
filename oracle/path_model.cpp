/*
 * Generates a correct plug-in's walk from a seed, and searches a span of seeds for those whose
 * walk reproduces a given path. Both use Draws and offset() in the same order: step by step, and
 * x, y, z within each step. A seed the search finds therefore gives, through path(), the same
 * steps, except where a step past the 32-bit edge wrapped instead of staying at the edge.
 */
#include "oracle/path_model.h"

#include <algorithm>

namespace oracle {

namespace {

constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

// A sum beyond 32 bits: the edge for our plug-in, the wrapped value for one that wraps.
bool stepLandsOn(std::int32_t from, std::int32_t offset, std::int32_t to) {
  const std::int64_t sum = std::int64_t{from} + offset;
  if (sum >= int32Min && sum <= int32Max) return to == sum;
  // Example: from 2147483600 with offset 100 sums to 2147483700. The wrapped value is 2147483700 -
  // 4294967296 = -2147483596, and the edge is 2147483647, so either value as `to` matches.
  const std::int64_t wrapped =
      sum > int32Max ? sum - (int32Max - int32Min + 1) : sum + (int32Max - int32Min + 1);
  return to == wrapped || to == (sum > 0 ? int32Max : int32Min);
}

}  // namespace

std::int32_t Draws::next() {
  // The unsigned multiplication wraps modulo 2^64, and the full state is kept between draws.
  state_ = state_ * 0x0000015A00004E35ULL + 1U;
  return static_cast<std::int32_t>((state_ >> 32) & 0x7FFFFFFFU);
}

std::int32_t offset(Draws& draws, std::int32_t range) {
  const std::int64_t r = std::clamp(range, smallestRange, largestRange);
  if (r == 0) return 0;
  // 2 * r is 64-bit and the draw is never negative, so % keeps the draw's sign. Range 5 gives draw
  // % 10 - 5, from -5 to 4. Range -3 gives draw % -6 + 3, from 3 to 8.
  return static_cast<std::int32_t>(draws.next() % (2 * r) - r);
}

std::vector<Position> path(const Parameters& parameters, const Position& cursor, std::uint32_t seed,
                           std::int64_t room) {
  std::vector<Position> positions;
  // A vertex total below 1 still gives the cursor alone, and room caps the count. Total 0 with
  // room 10 gives one vertex; total 50 with room 3 gives three; room 0 gives none.
  const std::int64_t total = std::min<std::int64_t>(std::max(parameters.vertexTotal, 1), room);
  if (total <= 0) return positions;
  positions.reserve(static_cast<std::size_t>(total));
  Draws draws(seed);
  positions.push_back(cursor);
  while (static_cast<std::int64_t>(positions.size()) < total) {
    Position next = positions.back();
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // The sum is taken in 64 bits so it cannot overflow before the clamp holds it at the edge.
      const std::int64_t sum = std::int64_t{next[axis]} + offset(draws, parameters.ranges[axis]);
      next[axis] = static_cast<std::int32_t>(std::clamp(sum, int32Min, int32Max));
    }
    positions.push_back(next);
  }
  return positions;
}

std::vector<std::uint32_t> seedsMatchingPath(const std::vector<Position>& path,
                                             const std::array<std::int32_t, 3>& ranges,
                                             std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> seeds;
  // The counter is 64-bit, so a last of 4294967295 still ends the loop. A first greater than last
  // gives no seeds, and a path of one vertex matches every seed in the span.
  for (std::uint64_t seed = first; seed <= last; ++seed) {
    Draws draws(static_cast<std::uint32_t>(seed));
    bool matches = true;
    // Stops drawing for this seed at the first coordinate that differs.
    for (std::size_t i = 1; matches && i < path.size(); ++i) {
      for (std::size_t axis = 0; matches && axis < 3; ++axis) {
        matches = stepLandsOn(path[i - 1][axis], offset(draws, ranges[axis]), path[i][axis]);
      }
    }
    if (matches) seeds.push_back(static_cast<std::uint32_t>(seed));
  }
  return seeds;
}

}  // namespace oracle
