// Whole pages of address space from the system, and pages that allow no access at all: what the
// guarded vertex array and the no-access record are made of. Portable; the system's side is in
// pages_windows.cpp and pages_posix.cpp.
#pragma once

#include <cstddef>

std::size_t pageSize();
// `bytes` (whole pages) of fresh read-write memory, or null when there is no room for them.
void* allocatePages(std::size_t bytes);
// From now on any access to the pages faults.
void denyAccess(void* address, std::size_t bytes);
// Gives back what allocatePages gave, `bytes` as asked for then.
void releasePages(void* address, std::size_t bytes);
