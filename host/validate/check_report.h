// What a check's child process tells the validator: its report, lines of "KEY TEXT" that the
// child writes as the check goes and the parent reads once the child has ended, and its
// progress, a counter in memory that both map and the child moves on after every call of the
// plug-in. What a check reports as it goes is declared in check.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "check.h"

// --- in the child ----------------------------------------------------------------------------

// Writes the report to the file at `path` from now on and moves the counter named
// `progressName` on.
void openReport(const std::string& path, const std::string& progressName);
// A verdict that passed or skipped after warnings is reported as a warning.
void reportVerdict(const Verdict& verdict);
// The rule named by the last `checking`, which a crash breaks unless it hit a place of its own.
const char* ruleBeingChecked();

// --- in the parent ---------------------------------------------------------------------------

// The counter, made by the parent before the child starts.
class ProgressCounter {
 public:
  explicit ProgressCounter(const std::string& name);
  ~ProgressCounter();
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;
  // Null when it could not be made.
  LONG volatile* get() const { return value_; }

 private:
  HANDLE mapping_;
  LONG volatile* value_;
};

// Reads the child's report; false when it gave no outcome.
bool readReport(const std::string& path, CheckReport& report);
