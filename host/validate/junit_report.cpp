/*
 * Turns a run's checks into the JUnit XML text that CI systems read. junitXml counts the outcomes
 * and adds up the times into one attribute string, which it puts on both the testsuites and the
 * testsuite element. It then appends one testcase per run through testCase. testCase picks the
 * rule to show, writes the properties, and adds a failure, error or skipped element by outcome. It
 * ends with the check's terminal lines as system-out. Every value passes through xmlText, by way
 * of attribute or directly.
 */
#include "junit_report.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

std::string seconds(double value) {
  char text[32];
  // Three decimals gives milliseconds: 1.23456 becomes "1.235".
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string property(const char* name, const std::string& value) {
  return "        <property" + attribute("name", name) + attribute("value", value) + "/>\n";
}

std::string testCase(const std::string& suite, const CheckRun& run) {
  const CheckReport& report = run.report;
  const std::string line = headline(report);
  // The rule shown is the broken rule, or else the one being checked. A warning shows its first
  // warning's rule instead. Pass, skip and error show no rule property at all.
  std::string rule = report.rule.empty() ? report.checkingRule : report.rule;
  if (report.outcome == Outcome::warn && !report.warnings.empty())
    rule = report.warnings.front().rule;
  if (report.outcome == Outcome::pass || report.outcome == Outcome::skip ||
      report.outcome == Outcome::error) {
    rule.clear();
  }
  std::string xml = "    <testcase" + attribute("classname", suite) + attribute("name", run.check) +
                    attribute("time", seconds(run.seconds)) + ">\n      <properties>\n" +
                    property("outcome", outcomeName(report.outcome));
  if (!rule.empty()) xml += property("rule", rule);
  xml += property("repeat", run.repeat) + "      </properties>\n";
  // Any outcome that failed() accepts takes this branch, so the later branches only see what it
  // rejects.
  if (failed(report.outcome)) {
    xml += "      <failure" + attribute("type", outcomeName(report.outcome)) +
           attribute("message", line) + ">" + xmlText(line) + "</failure>\n";
  } else if (report.outcome == Outcome::error) {
    xml += "      <error" + attribute("type", "validator") + attribute("message", line) + ">" +
           xmlText(line) + "</error>\n";
  } else if (report.outcome == Outcome::skip) {
    xml += "      <skipped" + attribute("message", line) + "/>\n";
  }
  // What a person reads in the terminal, every rule in full.
  RunReport alone;
  std::string output;
  for (const std::string& l : alone.linesOf(run)) output += l + "\n";
  xml += "      <system-out>" + xmlText(output) + "</system-out>\n    </testcase>\n";
  return xml;
}

}  // namespace

std::string xmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Bytes below 0x20 other than tab, LF and CR become the three UTF-8 bytes of U+FFFD. Bytes
        // of 0x80 and up pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

std::string junitXml(const std::string& suite, const std::vector<CheckRun>& runs) {
  // Number of runs whose outcome `which` accepts, as decimal text.
  const auto count = [&](bool (*which)(Outcome)) {
    return std::to_string(std::count_if(
        runs.begin(), runs.end(), [&](const CheckRun& r) { return which(r.report.outcome); }));
  };
  double total = 0;
  for (const CheckRun& run : runs) total += run.seconds;
  // Built once so that the testsuites and testsuite elements carry identical totals.
  const std::string counts =
      attribute("tests", std::to_string(runs.size())) + attribute("failures", count(failed)) +
      attribute("errors", count([](Outcome o) { return o == Outcome::error; })) +
      attribute("skipped", count([](Outcome o) { return o == Outcome::skip; })) +
      attribute("time", seconds(total));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                    attribute("name", "vagrel-validate") + counts + ">\n  <testsuite" +
                    attribute("name", suite) + counts + ">\n";
  for (const CheckRun& run : runs) xml += testCase(suite, run);
  return xml + "  </testsuite>\n</testsuites>\n";
}
