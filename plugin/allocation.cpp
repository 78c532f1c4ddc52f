// The library carries no C++ run-time library: the GCC run-time, linked statically into a DLL,
// leaves handles and memory behind at every unload. Objects are made with `new (noThrow)`
// over the C library's heap and deleted through these.
#include <cstddef>
#include <cstdlib>

void operator delete(void* object) noexcept { std::free(object); }

void operator delete(void* object, std::size_t) noexcept { std::free(object); }
