// What a check came to, as types: the outcome the child process gives its check and what the
// validator learns of it, which it reports to the user and to a JUnit file. Portable, so that
// the report is tested natively.
#pragma once

#include <string>
#include <vector>

// warn: the plug-in kept every rule it is held to, but broke good practice (or, after a host that
// broke its side, a rule it need not keep then), which fails only under --strict. error: the
// validator's own failure, which says nothing of the plug-in and is never counted against it.
enum class Outcome { pass, warn, fail, crash, hang, skip, error };
inline constexpr int outcomes = 7;

// Its name between the validator's processes and in a JUnit file.
constexpr const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::pass: return "pass";
    case Outcome::warn: return "warn";
    case Outcome::fail: return "fail";
    case Outcome::crash: return "crash";
    case Outcome::hang: return "hang";
    case Outcome::skip: return "skip";
    case Outcome::error: return "error";
  }
  return "crash";
}

// The word a check's line starts with.
constexpr const char* outcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::pass: return "PASS";
    case Outcome::warn: return "WARN";
    case Outcome::fail: return "FAIL";
    case Outcome::crash: return "CRASH";
    case Outcome::hang: return "HANG";
    case Outcome::skip: return "SKIP";
    case Outcome::error: return "ERROR";
  }
  return "?";
}

// The plug-in's failure: it broke a rule, crashed or hung.
constexpr bool failed(Outcome outcome) {
  return outcome == Outcome::fail || outcome == Outcome::crash || outcome == Outcome::hang;
}

// What a check returns in the child process.
struct Verdict {
  Outcome outcome = Outcome::fail;
  const char* rule = nullptr;  // the hostrule text a failure broke; none for Vagrel's own
  std::string detail;
  std::vector<std::string> table;  // printed under the check's line
};

// Why a breach warns instead of failing the check.
enum class Leniency {
  goodPractice,    // a rule of good practice: a correct host comes to no harm
  hostBrokeFirst,  // the host had not done what a call asked before the breach
};

// A breach that warned.
struct ReportedWarning {
  std::string rule;
  Leniency why = Leniency::goodPractice;
  std::string detail;
};

// What the validator learned of one check from its child process.
struct CheckReport {
  Outcome outcome = Outcome::crash;
  std::string rule;          // the rule a failure or a crash broke
  std::string checkingRule;  // the rule being checked when the report ended
  std::string detail;
  std::vector<std::string> table;
  std::vector<std::string> notes;
  std::vector<std::string> windowsShown;
  std::vector<ReportedWarning> warnings;  // in the order they came, the first of each rule
  bool pluginUnusable = false;  // it could not be loaded or has no entry: no check can run
};
