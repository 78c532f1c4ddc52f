#include "path/random_source.h"

#include <ctime>

namespace {
constexpr std::uint64_t multiplier = 0x0000015A00004E35ULL;
constexpr std::uint64_t increment = 1;

std::uint64_t state = 1;
}  // namespace

void seedRandom(std::uint32_t seed) { state = seed; }

std::int32_t nextRandom() {
  state = state * multiplier + increment;  // unsigned: wraps modulo 2^64
  return static_cast<std::int32_t>((state >> 32) & 0x7FFFFFFFU);
}

std::uint32_t clockSeed() {
  // time_t may be 32 or 64 bits wide and is -1 on failure; both keep their low 32 bits.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}
