/*
 * Maps the page functions onto VirtualAlloc, VirtualProtect and VirtualFree.
 */
#include <windows.h>

#include "host/common/pages.h"

std::size_t pageSize() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwPageSize;
}

void* allocatePages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void denyAccess(void* address, std::size_t bytes) {
  DWORD old = 0;
  VirtualProtect(address, bytes, PAGE_NOACCESS, &old);
}

// MEM_RELEASE with size 0 frees the whole region that VirtualAlloc reserved, so the size is not
// needed.
void releasePages(void* address, std::size_t) { VirtualFree(address, 0, MEM_RELEASE); }
