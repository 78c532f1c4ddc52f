// The path a correct plug-in makes, written from the rules alone and sharing no code with the
// plug-in: the 64-bit linear congruential source, the walk with its range window and its stop at
// the 32-bit edge, and the search for the clock second that seeded a given path. The tests, the
// validator, the reference host and the benchmark's checks all hold the plug-in against it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace oracle {

using Position = std::array<std::int32_t, 3>;

// Ranges outside this window are limited to it: within it no value of an offset's computation
// leaves 32 bits (3 * 715827882 - 1 is the largest offset).
inline constexpr std::int32_t smallestRange = -715827882;
inline constexpr std::int32_t largestRange = 1073741823;

// Seeded in the low half of a 64-bit state; each draw is bits 32 to 62 of the next state.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  std::int32_t next();

 private:
  std::uint64_t state_;
};

struct Parameters {
  std::int32_t vertexTotal = 0;
  std::array<std::int32_t, 3> ranges{};  // as converted, before the window is applied
};

// The offset of one step on an axis: (draw rem 2r) - r with r the range limited to the window;
// 0 without a draw for range 0.
std::int32_t offset(Draws& draws, std::int32_t range);

// The vertices of the path for one seed, first at `cursor`. A host that takes no more than
// `room` vertices stops the path there. A coordinate that would leave 32 bits stays at the edge.
std::vector<Position> path(const Parameters& parameters, const Position& cursor, std::uint32_t seed,
                           std::int64_t room = std::numeric_limits<std::int64_t>::max());

// Every second from `first` to `last` whose walk with `ranges` gives exactly the steps of
// `path`. A step past the 32-bit edge is recognised whether it stayed at the edge or wrapped,
// since a plug-in may do either there.
std::vector<std::uint32_t> seedsMatchingPath(const std::vector<Position>& path,
                                             const std::array<std::int32_t, 3>& ranges,
                                             std::uint32_t first, std::uint32_t last);

}  // namespace oracle
