#include "path/random_source.h"

#include <time.h>

std::uint32_t clockSeed() {
  // In a 32-bit program msvcrt's time() is 32 bits wide and fails from 2038-01-19 03:14:08 UTC
  // on; _time64, which the msvcrt of Windows XP has as well, goes on.
  return seedFromSeconds(_time64(nullptr));
}
