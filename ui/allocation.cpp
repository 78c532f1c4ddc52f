/*
 * Backs new (noThrow) with malloc and free; zero-size requests get one byte.
 */
#include "ui/allocation.h"

#include <cstdlib>

void* operator new(std::size_t size, NoThrow) noexcept { return std::malloc(size != 0 ? size : 1); }

void operator delete(void* object, NoThrow) noexcept { std::free(object); }
