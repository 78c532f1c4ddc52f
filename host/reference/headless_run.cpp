/*
 * Runs the headless host once: HeadlessRun calls the plug-in with HeadlessUser answering its
 * windows, checks the call against the contract, checks Vagrel's path when Vagrel's dialog was
 * confirmed, and writes the result files. run goes through those four steps in that order and
 * stops at the first that gives a reason or at an interruption, printing one error line that ends
 * with the folder clause computed before any step ran. On success it prints one summary line (what
 * was added, the checks, the seed or clock second, the files, and a replay command) and optional
 * timings.
 */
#include "host/reference/headless_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/common/clock_second.h"
#include "host/common/dialog_driver.h"
#include "host/common/message_pump.h"
#include "host/common/standard_streams.h"
#include "host/common/text.h"
#include "host/reference/call_watchdog.h"
#include "host/reference/headless_checks.h"
#include "host/reference/headless_dialog.h"
#include "host/reference/headless_messages.h"
#include "host/reference/replay_command.h"
#include "host/reference/result_files.h"
#include "host/reference/interruption.h"
#include "host/reference/step_ranges.h"

namespace {

using Clock = std::chrono::steady_clock;

// 1 gives "1 vertex", 0 or 2 give "0 vertices" and "2 vertices".
std::string counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The clock the plug-in read, as far as a replay can show it again: the one second it read (or
// the host showed it), none when it read no clock, and no replay when it read several.
struct ClockRead {
  // Stays empty when the plug-in read no clock, and the summary then says nothing about the clock.
  std::string text;                    // for the summary line; empty when it read no clock
  // The second read, or when none was read, the second the host showed.
  std::optional<std::int64_t> second;  // to replay the run with
  // False only when several different seconds were read; printSummary then prints no replay
  // command.
  bool replayable = true;
};

ClockRead clockRead(const PluginCall& call) {
  const std::vector<std::int64_t>& read = call.clock.read;
  // A second shown but never read changes nothing, yet the replay shows it as the run did.
  if (read.empty()) return {{}, call.clock.shown};
  // std::equal compares each read with the one before it, so it is true only when every read gave
  // the same second: {5, 5, 5} gives second 5; {5, 6} falls through.
  if (std::equal(read.begin() + 1, read.end(), read.begin())) {
    return {
        "read clock second " + std::to_string(read.front()) + " (" + utcText(read.front()) + ")",
        read.front()};
  }
  // With reads {7, 5, 9} the text says "from 5 to 9" and no second is kept.
  const auto [low, high] = std::minmax_element(read.begin(), read.end());
  return {"read its clock at seconds from " + std::to_string(*low) + " to " + std::to_string(*high),
          std::nullopt, false};
}

// The run's steps, in order. Each returns empty when it worked, otherwise why the run fails.
class HeadlessRun {
 public:
  // kept_ is computed here, before callPlugin or writeResults touch the folder, so a failure
  // message describes the folder as it was when the run began.
  HeadlessRun(HostDocument& document, HWND view, const HostArguments& arguments)
      : document_(document),
        model_(document.model()),
        view_(view),
        arguments_(arguments),
        options_(arguments.run),
        kept_(keptClause(options_)),
        user_(view, options_) {}

  int run() {
    for (const auto step : {&HeadlessRun::callPlugin, &HeadlessRun::checkCall,
                            &HeadlessRun::checkPath, &HeadlessRun::writeResults}) {
      const RunFailure failure = (this->*step)();
      // A step goes on only when it gave no reason and no interruption has been seen; an
      // interruption stops the run even after a step that passed.
      if (failure.why.empty() && !interruption::interrupted()) continue;
      // When the interruption may not end the run here, its own end decides the exit status.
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
  // A write failure is the host's own, so it carries exitProgramFailed; written_ collects the
  // times used by printTimings.
  RunFailure writeResults() {
    return {writeResultFiles(document_, view_, options_.outFolder, &written_), exitProgramFailed};
  }
  // Where the call showed Vagrel's dialog, the plug-in is held to Vagrel's behaviour.
  bool vagrel() const { return user_.vagrelTexts().has_value(); }
  std::string checksRun() const;
  void printSummary() const;
  void printTimings() const;

  HostDocument& document_;
  HostModel& model_;
  HWND view_;
  const HostArguments& arguments_;
  const HeadlessOptions& options_;
  const std::string kept_;
  const Clock::time_point start_ = Clock::now();

  HeadlessUser user_;
  PluginCall call_;
  Clock::time_point callStart_, pathTold_, callReturned_, checked_;
  ResultFileTimes written_;
  PathSeed seed_;
  ClockRead clock_;
};

RunFailure HeadlessRun::callPlugin() {
  // Messages already waiting are handled before the call's clock starts.
  pumpMessages();
  // No title: every window of the call is answered, whoever made it.
  DialogDriver driver(L"", std::chrono::seconds(options_.timeoutSeconds));
  CallWatchdog watchdog(options_.timeoutSeconds, kept_);
  // The document tells the window of the new path, which the window draws at once, before
  // makeRandomPath returns: that part of the call is the host's time, not the plug-in's.
  const std::function<void(HostDocument::Change)> window = document_.changed;
  // The hook notes the first moment the contents change and still passes every change on to the
  // window's own handler.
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
        watchdog.windowShown(narrow(user.title()));
        user_.answer(user);
      });
  // The window's handler is put back before any return below, so the hook never outlives the call.
  document_.changed = window;
  // When the contents never changed, the drawing time printed by printTimings comes out as zero.
  if (pathTold_ == Clock::time_point()) pathTold_ = callReturned_;
  call_.dialog = std::move(dialog);
  // Order matters: a wrong argument is the user's fault even when the dialog also reported an
  // error, then a dialog error or a call that did not happen is the plug-in's, and only then are
  // texts that were never typed checked.
  if (user_.argumentWrong()) return {call_.dialog.error, exitArguments};
  if (!call_.dialog.error.empty() || !call_.made) return {call_.dialog.error};
  return {user_.untypedProblem(), exitArguments};
}

RunFailure HeadlessRun::checkCall() {
  // The screenshot note is printed only when the call happened and showed a dialog.
  if (call_.made && call_.dialog.dialogSeen && !user_.note().empty())
    printError("note: " + user_.note());
  RunFailure failure = callProblem(call_, options_.clockSecond.has_value());
  // Vagrel's result is judged only when the contract passed and Vagrel's dialog was answered.
  if (failure.why.empty() && vagrel()) failure.why = vagrelResultProblem(call_, options_.cancel);
  return failure;
}

RunFailure HeadlessRun::checkPath() {
  std::string problem;
  // The path is checked only when Vagrel's dialog was confirmed with Enter, and the seed only
  // after the path passed; otherwise the clock the plug-in read is kept for the summary and
  // replay.
  if (vagrel() && !options_.cancel) {
    problem = pathProblem(model_, call_, *user_.vagrelTexts());
    if (problem.empty()) problem = seedProblem(model_, call_, *user_.vagrelTexts(), seed_);
  } else {
    clock_ = clockRead(call_);
  }
  // Stamped after the checks so printTimings can split the time after the call into checking and
  // writing.
  checked_ = Clock::now();
  return {problem};
}

// The three cases follow checkPath: no Vagrel dialog, Vagrel's dialog cancelled, or Vagrel's
// dialog confirmed.
std::string HeadlessRun::checksRun() const {
  const std::string title = narrow(parameterDialogTitle);
  const std::string dialog = "\"" + title + "\"";
  if (!vagrel())
    return "the host contract, not Vagrel's path (the plug-in showed no " + dialog + " dialog)";
  if (options_.cancel)
    return "the host contract and Vagrel's cancel (nothing added after Escape in " + dialog + ")";
  return "the host contract and Vagrel's path (the texts of its " + dialog +
         " dialog, the clock second that seeded it)";
}

void HeadlessRun::printSummary() const {
  std::string summary = "added " + counted(call_.model.verticesAdded, "vertex", "vertices") +
                        " and " + counted(call_.model.edgesAdded, "edge", "edges");
  // Escape is mentioned only when a dialog was actually answered with it.
  if (options_.cancel && call_.dialog.dialogSeen) {
    summary += " (answered with Escape)";
  } else if (!call_.result && call_.model.verticesAdded == 0 && call_.model.edgesAdded == 0) {
    summary += " (the plug-in reported no change)";
  }
  // The step range note needs at least two vertices, because one vertex takes no step.
  if (vagrel() && !options_.cancel && call_.model.verticesAdded > 1) {
    const auto& texts = *user_.vagrelTexts();
    const std::string note = stepRangeNote({texts[1], texts[2], texts[3]}, model_.referenceLength);
    if (!note.empty()) summary += "; " + note;
  }
  summary += "; bounding box " + narrow(describeBounds(model_.bounds()));
  // The seed found by seedProblem, when there is one, replaces the clock second as the one the
  // replay shows.
  std::optional<std::int64_t> replaySecond = clock_.second;
  if (!seed_.text.empty()) {
    summary += "; seeded by clock second " + seed_.text;
    replaySecond = seed_.second;
  } else if (!clock_.text.empty()) {
    summary += "; " + clock_.text;
  }
  summary += "; checked: " + checksRun();
  std::string written;
  for (const char* name : resultFileName)
    written += (written.empty() ? "" : ", ") + folderShown(options_.outFolder) + name;
  summary += "; wrote " + written;
  // Replay is offered unless the plug-in read different seconds; the replay carries the dialog
  // texts, reference length, cursor and second so the same path can be made again.
  if (clock_.replayable) {
    ReplayedRun replayed;
    if (vagrel()) replayed.vagrelTexts = user_.vagrelTexts();
    replayed.referenceLength = model_.referenceLength;
    replayed.cursor = {model_.cursorX, model_.cursorY, model_.cursorZ};
    replayed.clockSecond = replaySecond;
    summary += "; replay: " + replayCommand(arguments_, replayed);
  } else {
    summary += "; no replay: the plug-in read its clock more than once, at different seconds";
  }
  writeStandard(StandardStream::output, summary + "\n");
  if (options_.timings) printTimings();
}

void HeadlessRun::printTimings() const {
  const double untilVisible = static_cast<double>(call_.dialog.untilVisible.count()) / 1000.0;
  const double untilClosed = static_cast<double>(call_.dialog.untilClosed.count()) / 1000.0;
  // The whole call in milliseconds; call minus untilClosed is the time from the dialog closing to
  // the return.
  const double call = millisecondsBetween(callStart_, callReturned_);
  const Clock::time_point end = Clock::now();
  char line[1024];
  std::snprintf(
      line, sizeof line,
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
  writeStandard(StandardStream::output, line);
}

}  // namespace

// The run's state lives only for this call; the return value is the process's exit status.
int runHeadless(HostDocument& document, HWND view, const HostArguments& arguments) {
  return HeadlessRun(document, view, arguments).run();
}

int failHeadlessRun(const HeadlessOptions& options, const std::wstring& problem,
                    ExitStatus status) {
  // Called before printing, as run does before its own failure line.
  interruption::mayEnd();
  printError(narrow(problem) + "; " + keptClause(options));
  return status;
}

// Uses the same folder clause as every other failure line.
std::string interruptedLine(const HeadlessOptions& options) {
  return "interrupted; " + keptClause(options);
}
