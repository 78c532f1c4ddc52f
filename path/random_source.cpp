#include "path/random_source.h"

#include <ctime>

std::uint32_t clockSeed() {
  // time_t may be 32 or 64 bits wide and is -1 on failure; both keep their low 32 bits.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}
