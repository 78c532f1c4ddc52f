#include "host/common/no_access_record.h"

#include <windows.h>

#include <stdexcept>

namespace {
constexpr std::size_t pageSize = 4096;
static_assert(sizeof(HostInterface) <= pageSize);
}  // namespace

NoAccessRecord::NoAccessRecord() {
  void* page = VirtualAlloc(nullptr, pageSize, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  if (page == nullptr) throw std::runtime_error("no address space for a no-access page");
  record_ = static_cast<HostInterface*>(page);
}

NoAccessRecord::~NoAccessRecord() { VirtualFree(record_, 0, MEM_RELEASE); }

bool NoAccessRecord::contains(std::uintptr_t address) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(record_);
  return address >= begin && address < begin + pageSize;
}
