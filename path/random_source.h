// The path's random source: a 64-bit linear congruential generator yielding 31-bit draws.
// Its sequence is part of the system's behaviour: one seed fixes every step of a path.
#pragma once

#include <cstdint>

// State becomes the seed in its low half, zero in its high half.
void seedRandom(std::uint32_t seed);

// Advances the state and returns bits 32 to 62 of the new state: 0 to 2^31 - 1.
std::int32_t nextRandom();

// The current calendar time in whole seconds, its low 32 bits (0xFFFFFFFF when the clock fails).
std::uint32_t clockSeed();
