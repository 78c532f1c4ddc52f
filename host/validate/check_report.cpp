/*
 * Writes the child's side of a check report as one "key text" line per fact, appended to a file
 * that readReport later parses. It also bumps a shared counter that signals progress. openReport
 * must run first, because until then writeReport drops every line and reportProgress counts
 * nothing. ProgressCounter creates the named mapping that openReport opens by name. Warnings are
 * kept to the first per rule and windows to the first per title, and when read back, the first
 * outcome in the file wins.
 */
#include "check_report.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/common/text.h"

namespace {

HANDLE reportFile = INVALID_HANDLE_VALUE;
LONG volatile* progress = nullptr;
// Stays at nothingEscapes until the first call of checking(), so a crash before any rule is named
// is still laid to a rule.
const char* checkedRule = hostrule::nothingEscapes;
std::vector<std::string> windowsReported;
// Rules are compared by pointer, not by text, so each distinct rule pointer is reported at most
// once.
std::vector<const char*> rulesWarned;
// How a child ended by its own error exits; the parent goes by its report.
constexpr UINT validatorErrorExitCode = 5;

constexpr Outcome everyOutcome[] = {Outcome::pass, Outcome::warn, Outcome::fail, Outcome::crash,
                                    Outcome::hang, Outcome::skip, Outcome::error};
// This guarantees the list names every outcome, so outcomeNamed can turn any outcome name written
// here back into its value.
static_assert(std::size(everyOutcome) == outcomes);

constexpr Leniency everyLeniency[] = {Leniency::goodPractice, Leniency::hostBrokeFirst};

const char* leniencyName(Leniency why) {
  return why == Leniency::goodPractice ? "good-practice" : "host-broke-first";
}

// The fields of a warning's line, which no rule or detail text contains.
constexpr char fieldSeparator = '\t';

Outcome outcomeNamed(const std::string& name) {
  for (Outcome outcome : everyOutcome) {
    if (name == outcomeName(outcome)) return outcome;
  }
  // An unknown or garbled name reads as a crash.
  return Outcome::crash;
}

// One report line: a key, a space, a text on one line.
void writeReport(const char* key, std::string text) {
  if (reportFile == INVALID_HANDLE_VALUE) return;
  // Newlines become spaces, so no text can split into a second line that would be read as a new
  // key.
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string line = std::string(key) + " " + text + "\n";
  DWORD written = 0;
  WriteFile(reportFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

void openReport(const std::string& path, const std::string& progressName) {
  // OPEN_ALWAYS creates the file or opens an existing one, and append access puts each write at
  // its end. FILE_SHARE_READ lets it be read while the child still holds it.
  reportFile = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, widen(progressName).c_str())) {
    progress = static_cast<LONG volatile*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
  }
}

void reportVerdict(const Verdict& verdict) {
  for (const std::string& row : verdict.table) writeReport("table", row);
  // A pass or a skip is reported as warn if any warning was reported in this check; fail, crash
  // and the rest stand as they are.
  const bool kept = verdict.outcome == Outcome::pass || verdict.outcome == Outcome::skip;
  writeReport("outcome", outcomeName(kept && warningsReported() ? Outcome::warn : verdict.outcome));
  if (verdict.rule != nullptr) writeReport("rule", verdict.rule);
  writeReport("detail", verdict.detail);
}

const char* ruleBeingChecked() { return checkedRule; }

void reportNote(const std::string& line) { writeReport("note", line); }

void checking(const char* rule) {
  checkedRule = rule;
  writeReport("checking", rule);
}

void reportProgress() {
  if (progress != nullptr) InterlockedIncrement(progress);
}

void reportPluginUnusable() { writeReport("unusable", ""); }

void reportWarning(const char* rule, Leniency why, const std::string& detail) {
  if (std::find(rulesWarned.begin(), rulesWarned.end(), rule) != rulesWarned.end()) return;
  rulesWarned.push_back(rule);
  std::string fields = detail;
  // Tabs in the detail become spaces, so the line splits into exactly three fields at its first
  // two tabs.
  std::replace(fields.begin(), fields.end(), fieldSeparator, ' ');
  writeReport("warning",
              std::string(leniencyName(why)) + fieldSeparator + rule + fieldSeparator + fields);
}

bool warningsReported() { return !rulesWarned.empty(); }

void endWithValidatorError(const std::string& what) {
  reportVerdict(validatorError(what));
  TerminateProcess(GetCurrentProcess(), validatorErrorExitCode);
  // TerminateProcess on the current process does not return in practice. The loop keeps the
  // function from ever returning, as [[noreturn]] requires.
  for (;;) Sleep(INFINITE);
}

void reportWindowShown(const std::string& title) {
  if (std::find(windowsReported.begin(), windowsReported.end(), title) != windowsReported.end())
    return;
  windowsReported.push_back(title);
  writeReport("shown", title);
}

ProgressCounter::ProgressCounter(const std::string& name)
    : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                  widen(name).c_str())),
      value_(mapping_ != nullptr ? static_cast<LONG volatile*>(MapViewOfFile(
                                       mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)))
                                 : nullptr) {}

ProgressCounter::~ProgressCounter() {
  if (value_ != nullptr) UnmapViewOfFile(const_cast<LONG*>(value_));
  if (mapping_ != nullptr) CloseHandle(mapping_);
}

bool readReport(const std::string& path, CheckReport& report) {
  std::ifstream in(widen(path).c_str());
  std::string line;
  bool outcomeGiven = false;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "outcome") {
      // The first outcome stands: a crash handler writes one after the check's own, never
      // before it, since the process ends there.
      if (!outcomeGiven) report.outcome = outcomeNamed(text);
      outcomeGiven = true;
    } else if (key == "rule") {
      report.rule = text;
    } else if (key == "checking") {
      report.checkingRule = text;
    } else if (key == "detail") {
      report.detail = text;
    } else if (key == "table") {
      report.table.push_back(text);
    } else if (key == "note") {
      report.notes.push_back(text);
    } else if (key == "shown") {
      report.windowsShown.push_back(text);
    } else if (key == "unusable") {
      report.pluginUnusable = true;
    } else if (key == "warning") {
      const std::size_t first = text.find(fieldSeparator);
      const std::size_t second = text.find(fieldSeparator, first + 1);
      // A warning line without two separators is skipped rather than half filled.
      if (second == std::string::npos) continue;
      ReportedWarning warning;
      for (Leniency why : everyLeniency) {
        // Only a leading field equal to a known leniency name sets why; otherwise the warning
        // keeps its default.
        if (text.compare(0, first, leniencyName(why)) == 0) warning.why = why;
      }
      warning.rule = text.substr(first + 1, second - first - 1);
      warning.detail = text.substr(second + 1);
      report.warnings.push_back(std::move(warning));
    }
  }
  // This is false when the file holds no outcome line, for example when the child ended before
  // reporting one.
  return outcomeGiven;
}
