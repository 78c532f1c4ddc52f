/*
 * Checks junitXml, which turns a list of CheckRun into a JUnit XML report for one plug-in, and
 * xmlText, which escapes text for it.
 */
#include "host/validate/junit_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CheckRun run(const char* check, Outcome outcome, const char* rule, const char* detail) {
  CheckRun r;
  r.check = check;
  r.report.outcome = outcome;
  r.report.rule = rule;
  r.report.detail = detail;
  // Only a warn run carries a warning, made from its rule and detail.
  if (outcome == Outcome::warn) r.report.warnings = {{rule, Leniency::goodPractice, detail}};
  r.seconds = 1.5;
  r.repeat = std::string("bash scripts/validate.sh 'a b.dll' --check ") + check + " --seed 1";
  return r;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character on, so overlapping matches count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(JUnitReport, EachCheckIsACaseWithItsOutcomeRuleAndRepeatCommand) {
  const std::vector<CheckRun> runs = {
      run("binary", Outcome::pass, "", "a DLL"),
      run("failing-host", Outcome::warn, "good practice", "true after refusals"),
      run("moving-arrays", Outcome::fail, "the rule", "notified twice"),
      run("faults", Outcome::crash, "", "access violation"),
      run("user-actions", Outcome::skip, "", "no window"),
      run("thread-state", Outcome::error, "", "no locale"),
  };
  const std::string xml = junitXml("a b.dll", runs);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites", 0), 0u);
  // Six runs of 1.5 s give time 9.000; fail and crash count as failures, error as an error and
  // skip as skipped, and these totals appear twice in the document.
  EXPECT_EQ(
      occurrences(xml, " tests=\"6\" failures=\"2\" errors=\"1\" skipped=\"1\" time=\"9.000\""),
      2u);
  EXPECT_EQ(occurrences(xml, "<testcase classname=\"a b.dll\""), 6u);
  EXPECT_NE(xml.find("<failure type=\"fail\" message=\"broke the rule &quot;the rule&quot;: "
                     "notified twice\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<failure type=\"crash\""), std::string::npos);
  // An error is the validator's own failure, not the plug-in's, and says so.
  EXPECT_NE(xml.find("<error type=\"validator\" message=\"the validator&apos;s own failure"),
            std::string::npos);
  EXPECT_NE(xml.find("<skipped message=\"no window\"/>"), std::string::npos);
  // A warning is no failure; its outcome and rule go in as properties.
  EXPECT_NE(xml.find("<property name=\"outcome\" value=\"warn\"/>\n        <property "
                     "name=\"rule\" value=\"good practice\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<property name=\"repeat\" value=\"bash scripts/validate.sh &apos;a "
                     "b.dll&apos; --check failing-host --seed 1\"/>"),
            std::string::npos);
  EXPECT_EQ(occurrences(xml, "<testcase"), occurrences(xml, "</testcase>"));
}

TEST(JUnitReport, TextIsEscapedAndControlCharactersReplaced) {
  EXPECT_EQ(xmlText("a<b>&\"c\" 'd'"), "a&lt;b&gt;&amp;&quot;c&quot; &apos;d&apos;");
  // Tab, newline and multi-byte letters pass through; each other control byte becomes the same
  // three-byte sequence.
  EXPECT_EQ(xmlText("tab\tline\nÜ\x01\x1F"), "tab\tline\nÜ\xEF\xBF\xBD\xEF\xBF\xBD");
}
