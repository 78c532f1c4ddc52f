/*
 * Checks RunReport, which formats each CheckRun as report lines, and the free functions that sum a
 * run up: exitStatusOf, verdictLine and repeatCommand. One RunReport remembers each rule and good
 * practice it has quoted in full. Later lines from the same object refer back to it by its first
 * words and "...". So the order of linesOf calls decides which check quotes a rule in full.
 */
#include "host/validate/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Long rule texts, so a full quote and a shortened back reference are easy to tell apart.
const std::string notifyOnce =
    "notifyModelChanged at most once, after the last append: once when the host carried out an "
    "append, and never on a call that asked the host for nothing (a cancel)";
const std::string stopAfterFault =
    "once the host did not do what a call asked (an append left the count, a count changed on "
    "another call, the array is null), no further call but notifyModelChanged";

// A crash records the rule it was checking in checkingRule; every other outcome records it in
// rule.
CheckRun run(const char* check, Outcome outcome, const std::string& rule, const char* detail,
             std::vector<ReportedWarning> warnings = {}) {
  CheckRun r;
  r.check = check;
  r.report.outcome = outcome;
  (outcome == Outcome::crash ? r.report.checkingRule : r.report.rule) = rule;
  r.report.detail = detail;
  r.report.warnings = std::move(warnings);
  r.repeat = std::string("bash scripts/validate.sh x.dll --check ") + check + " --seed 1";
  return r;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  // Each line ends in a newline, so searches can match the start of an indented line.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// A plug-in that notifies twice fails every check that confirms a call: the rule is quoted once,
// and each later check says only what happened there.
TEST(RunReport, ARuleBrokenInSeveralChecksIsToldInFullOnce) {
  // One report for all four checks; only the first quotes notifyOnce in full.
  RunReport report;
  const std::string first = joined(report.linesOf(run(
      "moving-arrays", Outcome::fail, notifyOnce, "notifyModelChanged() after it (empty model)")));
  const std::string second = joined(report.linesOf(
      run("failing-host", Outcome::fail, notifyOnce, "after a refusal",
          {{stopAfterFault, Leniency::goodPractice, "reserveVertices(1) after it"}})));
  const std::string third = joined(
      report.linesOf(run("host-faults", Outcome::warn, "", "6 faults",
                         {{stopAfterFault, Leniency::goodPractice, "appendVertex() after it"},
                          {notifyOnce, Leniency::hostBrokeFirst, "twice after the fault"}})));
  const std::string fourth =
      joined(report.linesOf(run("user-actions", Outcome::crash, notifyOnce, "access violation")));

  // Names are padded to 17 columns and outcomes to 6, and the time, not set by run(), prints as
  // 0.0 s.
  EXPECT_NE(first.find("moving-arrays    FAIL  broke the rule \"" + notifyOnce +
                       "\": notifyModelChanged() after it (empty model) (0.0 s)\n"),
            std::string::npos)
      << first;
  EXPECT_NE(second.find("FAIL  broke the same rule as above (\"notifyModelChanged at most "
                        "once...\"): after a refusal"),
            std::string::npos)
      << second;
  EXPECT_EQ(second.find(notifyOnce), std::string::npos) << second;
  // stopAfterFault has not been quoted yet, so its first mention, even as a warning, is in full.
  EXPECT_NE(second.find("    warning: broke the good practice \"" + stopAfterFault +
                        "\": reserveVertices(1) after it\n"),
            std::string::npos)
      << second;
  // The back reference works across kinds: this warn line points at the good practice first quoted
  // as a warning above.
  EXPECT_NE(third.find("host-faults      WARN  broke the same good practice as above (\"once the "
                       "host did not do what a call asked...\"): appendVertex() after it"),
            std::string::npos)
      << third;
  // hostBrokeFirst adds that the host broke its side first.
  EXPECT_NE(third.find("    warning: broke the same rule as above (\"notifyModelChanged at most "
                       "once...\") after the host had broken its side: twice after the fault\n"),
            std::string::npos)
      << third;
  EXPECT_NE(fourth.find("CRASH access violation; while checking the same rule as above"),
            std::string::npos)
      << fourth;
  // Every check that did not pass can be repeated.
  for (const std::string* text : {&first, &second, &third, &fourth})
    EXPECT_NE(text->find("\n    repeat: bash scripts/validate.sh x.dll --check "),
              std::string::npos);
}

TEST(RunReport, APassOrASkipIsOneLineWithNoRepeat) {
  RunReport report;
  CheckRun passed = run("null-record", Outcome::pass, "", "a null record: no fault");
  // 0.25 s prints with one decimal, as 0.2.
  passed.seconds = 0.25;
  EXPECT_EQ(report.linesOf(passed),
            std::vector<std::string>{"null-record      PASS  a null record: no fault (0.2 s)"});
  EXPECT_EQ(report.linesOf(run("user-actions", Outcome::skip, "", "no window")).size(), 1u);
}

// Failures of the plug-in count first: a CI job must see them even when the validator failed in
// another check; its own failure is never the plug-in's; a warning fails nothing.
TEST(RunReport, TheExitStatusIsThePluginsFailureThenTheValidatorsOwn) {
  // Any fail, crash or hang gives exitPluginFailed, even beside an error; an error alone gives
  // exitProgramFailed; pass, warn and skip give exitSuccess.
  const struct {
    std::vector<Outcome> outcomes;
    ExitStatus status;
  } cases[] = {
      {{Outcome::pass, Outcome::warn, Outcome::skip}, exitSuccess},
      {{Outcome::warn, Outcome::error}, exitProgramFailed},
      {{Outcome::error, Outcome::fail}, exitPluginFailed},
      {{Outcome::pass, Outcome::crash}, exitPluginFailed},
      {{Outcome::hang}, exitPluginFailed},
  };
  for (const auto& c : cases) {
    std::vector<CheckRun> runs;
    for (Outcome outcome : c.outcomes) runs.push_back(run("x", outcome, "", ""));
    EXPECT_EQ(exitStatusOf(runs), c.status) << verdictLine(runs);
  }
  std::vector<CheckRun> runs;
  for (Outcome outcome : {Outcome::pass, Outcome::pass, Outcome::warn, Outcome::skip, Outcome::fail,
                          Outcome::crash, Outcome::hang, Outcome::error})
    runs.push_back(run("x", outcome, "", ""));
  // Fail, crash and hang all count as failed, with crashes and hangs also counted apart; an error
  // counts as not carried out.
  EXPECT_EQ(verdictLine(runs),
            "verdict: 8 checks, 2 passed, 1 warned, 1 skipped, 3 failed (1 crashed, 1 hung), 1 not "
            "carried out (the validator's own error)");
}

// The plug-in's path as typed, quoted for the shell the line is pasted into.
TEST(RunReport, ARepeatCommandQuotesThePathAsTypedForItsShell) {
  // With true, the path goes in single quotes, each quote inside written as '\''; the seed takes
  // the full unsigned 32-bit range and extra options follow it.
  EXPECT_EQ(repeatCommand({"bash scripts/validate.sh", true}, "plug ins/Ünïcødé/it's.dll",
                          "failing-host", 4294967295u, {"--strict"}),
            "bash scripts/validate.sh 'plug ins/Ünïcødé/it'\\''s.dll' --check failing-host --seed "
            "4294967295 --strict");
  // With false, the path goes in double quotes and its backslashes stay as typed.
  EXPECT_EQ(repeatCommand({"vagrel-validate.exe", false}, "plug ins\\Ünïcødé\\square.dll",
                          "lifecycle", 7, {"--vagrel"}),
            "vagrel-validate.exe \"plug ins\\Ünïcødé\\square.dll\" --check lifecycle --seed 7 "
            "--vagrel");
}
