// What the exit status of every program of ours means: one meaning each, the same in the
// reference host, its argument check and the validator, written here alone (the README lists
// them). Portable.
#pragma once

#include <string>

enum ExitStatus : int {
  exitSuccess = 0,
  exitPluginFailed = 1,
  exitArguments = 2,
  exitPluginUnusable = 3,
  exitTimedOut = 4,
  exitProgramFailed = 5,
  exitInterrupted = 130,
};

struct ExitMeaning {
  ExitStatus status;
  const char* meaning;
};

inline constexpr ExitMeaning exitMeanings[] = {
    {exitSuccess, "success"},
    {exitPluginFailed,
     "the plug-in failed: a check, a rule of the contract, its path, a text refused"},
    {exitArguments, "wrong arguments; nothing was run"},
    {exitPluginUnusable,
     "the plug-in cannot be used at all: its file does not load, or has no entry"},
    {exitTimedOut, "the plug-in did not return within the time limit"},
    {exitProgramFailed,
     "the program's own failure, not the plug-in's: no display, disk or memory, a check it "
     "could not carry out"},
    {exitInterrupted, "interrupted by Ctrl-C (SIGINT) or SIGTERM"},
};

// The table for a program's --help, a status a line.
inline std::string exitStatusHelp() {
  std::string help = "Exit status:\n";
  for (const ExitMeaning& row : exitMeanings)
    help +=
        "  " + std::to_string(row.status) + (row.status < 10 ? "    " : "  ") + row.meaning + "\n";
  return help;
}
