// What the validator tells its user of a run: each check's lines as the check ends, a rule that
// several checks find broken told in full once and then as "the same rule as above" with each
// check's own circumstance; the command that repeats a check; the verdict and the exit status.
// Portable, so that it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/exit_status.h"
#include "verdict.h"

// One check that ran, as the validator reports it.
struct CheckRun {
  std::string check;  // its name
  CheckReport report;
  double seconds = 0;
  std::string repeat;  // the command that runs it again, as printed
};

// The words after a check's outcome: the rule it broke, warns of or was checking when it
// crashed or hung, and what happened. A rule that `told` holds is named "the same rule as
// above"; one it does not hold is quoted in full and added to it. Without `told` every rule is
// quoted in full, as a JUnit file's cases, which stand alone, need.
std::string headline(const CheckReport& report, std::vector<std::string>* told = nullptr);

// The lines of the checks of one run, in the order they ended.
class RunReport {
 public:
  // A check's headline (with its time), its further warnings, its notes and table, and the
  // command that repeats it unless it passed or was skipped.
  std::vector<std::string> linesOf(const CheckRun& run);

 private:
  std::vector<std::string> told_;
};

// "verdict: 9 checks, 7 passed, 1 warned, 0 skipped, 1 failed (0 crashed, 0 hung), 0 not
// carried out (the validator's own error)".
std::string verdictLine(const std::vector<CheckRun>& runs);

// A failed check is the plug-in's failure, whatever else happened; otherwise a check the
// validator could not carry out is its own; otherwise success (warnings included).
ExitStatus exitStatusOf(const std::vector<CheckRun>& runs);

// How the user runs a check again, from the folder the run started in.
struct RepeatStyle {
  std::string program;      // the words before the plug-in's path, as the shell reads them back
  bool posixShell = false;  // words quoted for a POSIX shell; otherwise for Windows' prompt
};

// "<program> <plug-in> --check NAME --seed N <options>", the plug-in as the user typed it.
std::string repeatCommand(const RepeatStyle& style, const std::string& plugin,
                          const std::string& check, std::uint32_t seed,
                          const std::vector<std::string>& options);
