/*
 * Runs one check in a fresh copy of the validator and turns how it ended into a report. The parent
 * makes a temporary report file and a named progress counter, starts itself with --child and the
 * request's options, then looks every 250 ms. A counter still for longer than the stall limit ends
 * the child as a hang. Otherwise the report and exit code decide the outcome, and the report file
 * is deleted on every path.
 */
#include "child_process.h"

#include <windows.h>

#include "crash_report.h"
#include "host/common/plugin_file.h"
#include "host/common/text.h"

namespace {

// How often the parent looks at the child's progress.
constexpr DWORD progressLookMilliseconds = 250;
// Turns request.stallLimit, given in seconds, into the milliseconds GetTickCount64 counts.
constexpr ULONGLONG millisecondsPerSecond = 1000;
// A stalled child is ended with this code, and given this long to go.
constexpr UINT stalledExitCode = 0xDEAD;
constexpr DWORD endingMilliseconds = 10000;

}  // namespace

CheckReport runCheckInChild(const ChildRequest& request) {
  CheckReport report;
  wchar_t tempFolder[MAX_PATH] = {};
  wchar_t reportFile[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempFolder);
  GetTempFileNameW(tempFolder, L"vvc", 0, reportFile);
  const std::string reportPath = narrow(reportFile);
  // Holds the parent's process id and the check name, so validators running side by side use
  // separate counters.
  const std::string progressName =
      "vagrel-validate-" + std::to_string(GetCurrentProcessId()) + "-" + request.check;
  const ProgressCounter counter(progressName);
  std::string commandLine =
      "\"" + request.self + "\" \"" + request.pluginPath + "\" --child " + request.check +
      " --seed " + std::to_string(request.seed) + " --report \"" + reportPath + "\" --progress " +
      progressName + (request.vagrel ? " --vagrel" : "") + (request.strict ? " --strict" : "");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy.
  std::wstring mutableLine = widen(commandLine);
  if (counter.get() == nullptr ||
      !CreateProcessW(widen(request.self).c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    DeleteFileW(reportFile);
    report.outcome = Outcome::error;
    report.detail =
        "no child process could be started (" + narrow(systemMessage(GetLastError())) + ")";
    return report;
  }
  LONG seen = *counter.get();
  ULONGLONG lastMove = GetTickCount64();
  DWORD waited = WAIT_TIMEOUT;
  while ((waited = WaitForSingleObject(process.hProcess, progressLookMilliseconds)) ==
         WAIT_TIMEOUT) {
    if (*counter.get() != seen) {
      seen = *counter.get();
      lastMove = GetTickCount64();
    } else if (GetTickCount64() - lastMove >
               static_cast<ULONGLONG>(request.stallLimit) * millisecondsPerSecond) {
      break;
    }
  }
  // Still WAIT_TIMEOUT only when the loop broke on a stall.
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, stalledExitCode);
    WaitForSingleObject(process.hProcess, endingMilliseconds);
    // Keeps whatever the child wrote before it was stopped; outcome and detail are then
    // overwritten.
    readReport(reportPath, report);
    report.outcome = Outcome::hang;
    report.detail = "no call of the plug-in ended for " + std::to_string(request.stallLimit) +
                    " s, after " + std::to_string(seen) +
                    " calls; the child process was ended (a slower machine: --stall-limit)";
  } else {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    const bool given = readReport(reportPath, report);
    const bool kept = report.outcome == Outcome::pass || report.outcome == Outcome::warn ||
                      report.outcome == Outcome::skip;
    // No readable report, or a pass, warn or skip with a nonzero exit code, becomes a crash; a
    // failing verdict keeps its own outcome.
    if (!given || (exitCode != 0 && kept)) {
      report.outcome = Outcome::crash;
      report.detail = "the process ended with code " + hexText(exitCode) + " and no verdict";
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileW(reportFile);
  return report;
}
