/*
 * Places a HostInterface at the start of one page and then removes all access to it, so any read
 * or write through get() faults; contains tells whether a fault's address lies on that page.
 */
#include "host/common/no_access_record.h"

#include <stdexcept>

#include "host/common/pages.h"

NoAccessRecord::NoAccessRecord() {
  if (sizeof(HostInterface) > pageSize()) throw std::logic_error("a record larger than a page");
  void* page = allocatePages(pageSize());
  if (page == nullptr) throw std::runtime_error("no address space for a no-access page");
  denyAccess(page, pageSize());
  record_ = static_cast<HostInterface*>(page);
}

NoAccessRecord::~NoAccessRecord() { releasePages(record_, pageSize()); }

bool NoAccessRecord::contains(std::uintptr_t address) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(record_);
  return address >= begin && address < begin + pageSize();
}
