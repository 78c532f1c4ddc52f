/*
 * Formats what the user reads of a run. headline gives the words after a check's outcome; named
 * quotes a rule in full the first time and shortens it later when a told list is passed. RunReport
 * keeps its told_ list across linesOf calls, so the order of calls decides which check shows a
 * rule in full. verdictLine and exitStatusOf summarise all runs, and repeatCommand builds the
 * command that runs one check again.
 */
#include "run_report.h"

#include <algorithm>
#include <cstdio>

#include "host/common/command_words.h"

namespace {

// The rule's first clause, enough to tell it from the others above: "notifyModelChanged at
// most once...".
std::string shortRule(const std::string& rule) {
  // Cuts at the first comma, colon or parenthesis and drops trailing spaces. "notifyModelChanged
  // at most once, per call" becomes "notifyModelChanged at most once...". With no such character,
  // the rule is returned whole, with no ellipsis.
  std::size_t end = rule.find_first_of(",:(");
  if (end == std::string::npos) return rule;
  while (end > 0 && rule[end - 1] == ' ') --end;
  return rule.substr(0, end) + "...";
}

// `the rule "..."`, or `the same rule as above ("...")` when it was told; `kind` is "rule" or
// "good practice".
std::string named(const char* kind, const std::string& rule, std::vector<std::string>* told) {
  // Without a told list, every rule is quoted in full and nothing is recorded.
  if (told != nullptr && std::find(told->begin(), told->end(), rule) != told->end())
    return std::string("the same ") + kind + " as above (\"" + shortRule(rule) + "\")";
  if (told != nullptr) told->push_back(rule);
  return std::string("the ") + kind + " \"" + rule + "\"";
}

std::string warningLine(const ReportedWarning& warning, std::vector<std::string>* told) {
  // Any other leniency is worded as a rule the plug-in broke after the host had broken its own
  // side.
  if (warning.why == Leniency::goodPractice)
    return "broke " + named("good practice", warning.rule, told) + ": " + warning.detail;
  return "broke " + named("rule", warning.rule, told) +
         " after the host had broken its side: " + warning.detail;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", value);
  return text;
}

}  // namespace

std::string headline(const CheckReport& report, std::vector<std::string>* told) {
  // Crash and hang fall back to the rule being checked; fail names only report.rule.
  const std::string& rule = report.rule.empty() ? report.checkingRule : report.rule;
  switch (report.outcome) {
    case Outcome::fail:
      if (report.rule.empty()) return report.detail;
      return "broke " + named("rule", report.rule, told) + ": " + report.detail;
    case Outcome::crash:
    case Outcome::hang:
      if (rule.empty()) return report.detail;
      return report.detail + "; while checking " + named("rule", rule, told);
    case Outcome::warn:
      if (report.warnings.empty()) return report.detail;
      return warningLine(report.warnings.front(), told);
    case Outcome::error: return "the validator's own failure, not the plug-in's: " + report.detail;
    case Outcome::pass:
    case Outcome::skip: return report.detail;
  }
  // Reached only for a value outside the listed outcomes.
  return report.detail;
}

std::vector<std::string> RunReport::linesOf(const CheckRun& run) {
  const CheckReport& report = run.report;
  char name[32];
  // Pads the name to 16 and the outcome word to 5 characters. The 32-byte buffer truncates longer
  // names.
  std::snprintf(name, sizeof name, "%-16s %-5s ", run.check.c_str(), outcomeWord(report.outcome));
  std::vector<std::string> lines = {name + headline(report, &told_) + " (" + seconds(run.seconds) +
                                    ")"};
  const bool warned = report.outcome == Outcome::warn;
  // A warned check's first warning is already its headline, so the list starts at the second.
  for (std::size_t i = warned ? 1 : 0; i < report.warnings.size(); ++i)
    lines.push_back("    warning: " + warningLine(report.warnings[i], &told_));
  for (const std::string& note : report.notes) lines.push_back("    note: " + note);
  for (const std::string& row : report.table) lines.push_back("    " + row);
  if (report.outcome != Outcome::pass && report.outcome != Outcome::skip)
    lines.push_back("    repeat: " + run.repeat);
  return lines;
}

std::string verdictLine(const std::vector<CheckRun>& runs) {
  int counts[outcomes] = {};
  for (const CheckRun& run : runs) ++counts[static_cast<int>(run.report.outcome)];
  const auto count = [&](Outcome outcome) {
    return std::to_string(counts[static_cast<int>(outcome)]);
  };
  // Failures are counted with failed(); the crash and hang counts are printed in parentheses
  // alongside them.
  const std::size_t failures = static_cast<std::size_t>(std::count_if(
      runs.begin(), runs.end(), [](const CheckRun& r) { return failed(r.report.outcome); }));
  return "verdict: " + std::to_string(runs.size()) + " checks, " + count(Outcome::pass) +
         " passed, " + count(Outcome::warn) + " warned, " + count(Outcome::skip) + " skipped, " +
         std::to_string(failures) + " failed (" + count(Outcome::crash) + " crashed, " +
         count(Outcome::hang) + " hung), " + count(Outcome::error) +
         " not carried out (the validator's own error)";
}

ExitStatus exitStatusOf(const std::vector<CheckRun>& runs) {
  const auto any = [&](bool (*which)(const CheckRun&)) {
    return std::any_of(runs.begin(), runs.end(), which);
  };
  // A plug-in failure decides the status even when a validator error also occurred.
  if (any([](const CheckRun& r) { return failed(r.report.outcome); })) return exitPluginFailed;
  if (any([](const CheckRun& r) { return r.report.outcome == Outcome::error; }))
    return exitProgramFailed;
  return exitSuccess;
}

std::string repeatCommand(const RepeatStyle& style, const std::string& plugin,
                          const std::string& check, std::uint32_t seed,
                          const std::vector<std::string>& options) {
  const auto word = [&](const std::string& w) {
    // Only the plug-in path and the options are quoted for the shell; the check name and the seed
    // are inserted as they are.
    return style.posixShell ? shellWord(w) : windowsWord(w);
  };
  std::string command =
      style.program + " " + word(plugin) + " --check " + check + " --seed " + std::to_string(seed);
  for (const std::string& option : options) command.append(" ").append(word(option));
  return command;
}
