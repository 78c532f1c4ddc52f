// The path's random source: a 64-bit linear congruential generator yielding 31-bit draws.
// Its sequence is part of the system's behaviour: one seed fixes every step of a path.
#pragma once

#include <cstdint>

namespace randomsource {
constexpr std::uint64_t multiplier = 0x0000015A00004E35ULL;
constexpr std::uint64_t increment = 1;

// One instance for the whole library; 1 until the first seed. Defined here so that the draws
// of a path inline into its loop.
inline std::uint64_t state = 1;
}  // namespace randomsource

// State becomes the seed in its low half, zero in its high half.
inline void seedRandom(std::uint32_t seed) { randomsource::state = seed; }

// Advances the state and returns bits 32 to 62 of the new state: 0 to 2^31 - 1.
inline std::int32_t nextRandom() {
  using namespace randomsource;
  state = state * multiplier + increment;  // unsigned: wraps modulo 2^64
  return static_cast<std::int32_t>((state >> 32) & 0x7FFFFFFFU);
}

// The seed for a calendar time in whole seconds: its low 32 bits, so a failing clock's -1 gives
// 0xFFFFFFFF and the seconds past 2^32 wrap.
constexpr std::uint32_t seedFromSeconds(std::int64_t seconds) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

// The seed for the current calendar time. Defined apart for each platform, whose clock it reads.
std::uint32_t clockSeed();
