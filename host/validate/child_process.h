// One check in a child process of its own, seen from the validator: the child started, watched
// for progress, ended when it stalls, and its report read.
#pragma once

#include <cstdint>
#include <string>

#include "check_report.h"

struct ChildRequest {
  std::string self;        // the validator's own program
  std::string pluginPath;  // full path
  std::string check;
  std::uint32_t seed = 0;
  bool vagrel = false;
  bool strict = false;
  int stallLimit = defaultStallSeconds;
};

CheckReport runCheckInChild(const ChildRequest& request);
