// Objects of the layer and of the plug-in are made with `new (noThrow) T(...)`, which gives
// null when memory runs out. Unlike std::nothrow it needs nothing of the C++ run-time library.
#pragma once

#include <cstddef>

struct NoThrow {};
inline constexpr NoThrow noThrow{};

void* operator new(std::size_t size, NoThrow) noexcept;
void operator delete(void* object, NoThrow) noexcept;
