/*
 * Maps the page functions onto mmap, mprotect and munmap; a failed mapping becomes null.
 */
#include <sys/mman.h>
#include <unistd.h>

#include "host/common/pages.h"

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void* allocatePages(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void denyAccess(void* address, std::size_t bytes) { mprotect(address, bytes, PROT_NONE); }

void releasePages(void* address, std::size_t bytes) { munmap(address, bytes); }
