#include "host/reference/headless_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/common/dialog_driver.h"
#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/reference/call_watchdog.h"
#include "host/reference/headless_checks.h"
#include "host/reference/headless_dialog.h"
#include "host/reference/headless_messages.h"
#include "host/reference/replay_command.h"
#include "host/reference/result_files.h"
#include "host/reference/interruption.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The run's steps, in order. Each returns empty when it worked, otherwise why the run fails.
class HeadlessRun {
 public:
  HeadlessRun(HostDocument& document, HWND view, const HostArguments& arguments)
      : document_(document),
        model_(document.model()),
        view_(view),
        arguments_(arguments),
        options_(arguments.run),
        kept_(keptClause(options_)) {}

  int run() {
    for (const auto step : {&HeadlessRun::callPlugin, &HeadlessRun::checkCall,
                            &HeadlessRun::checkPath, &HeadlessRun::writeResults}) {
      const RunFailure failure = (this->*step)();
      if (failure.why.empty() && !interruption::interrupted()) continue;
      if (!interruption::mayEnd()) return interruption::end();
      printError(failure.why + "; " + kept_);
      return failure.status;
    }
    printSummary();
    return exitSuccess;
  }

 private:
  RunFailure callPlugin();
  RunFailure checkCall();
  RunFailure checkPath();
  RunFailure writeResults() {
    return {writeResultFiles(document_, view_, options_.outFolder, &written_), exitProgramFailed};
  }
  void printSummary() const;
  void printTimings() const;

  HostDocument& document_;
  HostModel& model_;
  HWND view_;
  const HostArguments& arguments_;
  const HeadlessOptions& options_;
  const std::string kept_;
  const Clock::time_point start_ = Clock::now();

  DialogAnswer answer_;
  PluginCall call_;
  Clock::time_point callStart_, pathTold_, callReturned_, checked_;
  ResultFileTimes written_;
  PathSeed seed_;
};

RunFailure HeadlessRun::callPlugin() {
  pumpMessages();
  DialogDriver driver(parameterDialogTitle, std::chrono::seconds(options_.timeoutSeconds));
  CallWatchdog watchdog(options_.timeoutSeconds, kept_);
  // The document tells the window of the new path, which the window draws at once, before
  // makeRandomPath returns: that part of the call is the host's time, not the plug-in's.
  const std::function<void(HostDocument::Change)> window = document_.changed;
  document_.changed = [this, window](HostDocument::Change change) {
    if (change == HostDocument::Change::contents) pathTold_ = Clock::now();
    if (window) window(change);
  };
  callStart_ = Clock::now();
  DialogRun dialog = driver.drive(
      [&] {
        call_ = document_.makeRandomPath(view_, options_.clockSecond);
        callReturned_ = Clock::now();
      },
      [&](DialogUser& user) {
        watchdog.dialogSeen();
        answer_ = answerParameterDialog(user, view_, options_);
      });
  document_.changed = window;
  if (pathTold_ == Clock::time_point()) pathTold_ = callReturned_;
  call_.dialog = std::move(dialog);
  return {call_.dialog.error};
}

RunFailure HeadlessRun::checkCall() {
  if (call_.made && call_.dialog.dialogSeen && !answer_.note.empty())
    printError("note: " + answer_.note);
  return callProblem(call_, options_.clockSecond.has_value());
}

RunFailure HeadlessRun::checkPath() {
  std::string problem = pathProblem(model_, call_, answer_.confirmed);
  if (problem.empty()) problem = seedProblem(model_, call_, answer_.confirmed, seed_);
  checked_ = Clock::now();
  return {problem};
}

void HeadlessRun::printSummary() const {
  std::string written;
  for (const char* name : resultFileName)
    written += (written.empty() ? "" : ", ") + folderShown(options_.outFolder) + name;
  std::string summary = "added " + counted(call_.model.verticesAdded, "vertex", "vertices") +
                        " and " + counted(call_.model.edgesAdded, "edge", "edges") +
                        "; bounding box " + narrow(describeBounds(model_.bounds())) +
                        "; seeded by clock second " + seed_.text + "; wrote " + written;
  if (seed_.second) {
    const ReplayedRun replayed{answer_.confirmed,
                               model_.referenceLength,
                               {model_.cursorX, model_.cursorY, model_.cursorZ},
                               *seed_.second};
    summary += "; replay: " + replayCommand(arguments_, replayed);
  }
  std::printf("%s\n", summary.c_str());
  if (options_.timings) printTimings();
  std::fflush(stdout);
}

void HeadlessRun::printTimings() const {
  const double untilVisible = static_cast<double>(call_.dialog.untilVisible.count()) / 1000.0;
  const double untilClosed = static_cast<double>(call_.dialog.untilClosed.count()) / 1000.0;
  const double call = millisecondsBetween(callStart_, callReturned_);
  const Clock::time_point end = Clock::now();
  std::printf(
      "timings: plug-in call %.0f ms (dialog on screen after %.0f ms and closed after %.0f ms, "
      "then the path and the return %.0f ms, of which the host's window drawing the path %.0f "
      "ms); host before the call %.0f ms, after it %.0f ms (check %.0f ms, files and screenshot "
      "%.0f ms: path.obj %.0f ms and model.txt %.0f ms side by side, the screenshot %.0f ms after "
      "path.obj, putting the files in place %.0f ms)\n",
      call, untilVisible, untilClosed, call - untilClosed,
      millisecondsBetween(pathTold_, callReturned_), millisecondsBetween(start_, callStart_),
      millisecondsBetween(callReturned_, end), millisecondsBetween(callReturned_, checked_),
      millisecondsBetween(checked_, end), millisecondsBetween(checked_, written_.objWritten),
      millisecondsBetween(checked_, written_.dumpWritten),
      millisecondsBetween(written_.objWritten, written_.shotTaken),
      millisecondsBetween(std::max(written_.shotTaken, written_.dumpWritten), end));
}

}  // namespace

int runHeadless(HostDocument& document, HWND view, const HostArguments& arguments) {
  return HeadlessRun(document, view, arguments).run();
}

int failHeadlessRun(const HeadlessOptions& options, const std::wstring& problem,
                    ExitStatus status) {
  interruption::mayEnd();
  printError(narrow(problem) + "; " + keptClause(options));
  return status;
}

std::string interruptedLine(const HeadlessOptions& options) {
  return "interrupted; " + keptClause(options);
}
