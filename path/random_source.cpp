/*
 * Seeds the path from the calendar time's low 32 bits.
 */
#include "path/random_source.h"

#include <ctime>

std::uint32_t clockSeed() { return seedFromSeconds(static_cast<std::int64_t>(std::time(nullptr))); }
