// The two sides of one check's run: the child process that runs it and writes its report, and
// the parent that starts the child, watches it make progress and reads the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"

struct ChildRequest {
  std::string self;        // the validator's own program
  std::string pluginPath;  // full path
  std::string check;
  std::uint32_t seed = 0;
  bool vagrel = false;
  int stallLimit = defaultStallSeconds;
};

// What the parent learned of one check.
struct CheckReport {
  Outcome outcome = Outcome::crash;
  std::string rule;          // the rule a failure or a crash broke
  std::string checkingRule;  // the rule being checked when the report ended
  std::string detail;
  std::vector<std::string> table;
  std::vector<std::string> notes;
  std::vector<std::string> windowsShown;
  bool pluginUnusable = false;  // it could not be loaded or has no entry: no check can run
};

CheckReport runCheckInChild(const ChildRequest& request);

// In the child process: runs the check named on its command line and exits.
int runChild(const std::string& pluginPath, const std::string& checkName, std::uint32_t seed,
             bool vagrel, const std::string& reportPath, const std::string& progressName);
