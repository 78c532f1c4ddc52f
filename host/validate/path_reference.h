// The path a correct plug-in must produce, computed without any of the plug-in's code: the
// texts' conversion, the range limits, the clock-seeded random walk and its saturation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace reference {

using Position = std::array<std::int32_t, 3>;

constexpr std::int32_t smallestRange = -715827882;
constexpr std::int32_t largestRange = (1 << 30) - 1;

// 64-bit linear congruential source: the seed in the low half, draws are bits 32 to 62.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  std::int32_t next();

 private:
  std::uint64_t state_;
};

std::int32_t integerText(std::string_view text);
// The ratio grammar; the number it accepts is converted with a correctly rounding strtod.
double ratioText(std::string_view text);
// Truncation toward zero to 64 bits, low 32 bits kept; 0 for NaN and magnitudes of 2^63 and up.
std::int32_t truncatedRange(double product);
std::int32_t rangeText(std::string_view text, double referenceLength);

struct Parameters {
  std::int32_t vertexTotal = 0;
  std::array<std::int32_t, 3> ranges{};  // as converted, before the limits
};

Parameters convertTexts(std::string_view vertexText, std::string_view ratioX,
                        std::string_view ratioY, std::string_view ratioZ, double referenceLength);

// The positions of the path's vertices for one seed: at most `room` of them, since a host that
// stops taking vertices stops the path.
std::vector<Position> path(const Parameters& parameters, const Position& cursor,
                           std::uint32_t seed, std::int64_t room);

}  // namespace reference
