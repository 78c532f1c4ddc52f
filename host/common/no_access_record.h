// A host record that may not be read or written: it lies on a page without access, so that any
// touch faults at once. For the calls whose record a plug-in must not use at all.
#pragma once

#include <cstdint>

#include "plugin/host_interface.h"

class NoAccessRecord {
 public:
  NoAccessRecord();
  ~NoAccessRecord();
  NoAccessRecord(const NoAccessRecord&) = delete;
  NoAccessRecord& operator=(const NoAccessRecord&) = delete;

  HostInterface* get() const { return record_; }
  // Whether a faulting address lies on the record's page.
  bool contains(std::uintptr_t address) const;

 private:
  HostInterface* record_ = nullptr;
};
