#include "host/reference/headless_run.h"

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/common/clock_second.h"
#include "host/common/dialog_driver.h"
#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/reference/block_writer.h"
#include "host/reference/interruption.h"
#include "host/reference/output_file.h"
#include "host/reference/result_folder.h"
#include "host/reference/window_capture.h"
#include "oracle/path_model.h"
#include "oracle/text_model.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::array<const char*, 4> fieldNames{"vertex count", "R/L ratio", "F/B ratio", "U/D ratio"};
// What each field takes, in the words a refusal is reported with.
constexpr char ratioRule[] =
    "takes as many characters as fit its width: 8 digits, more when some are narrow (a point, a "
    "minus sign), fewer when wide";
const std::array<const char*, 4> fieldRules{
    "takes digits only, as many as fit its width: 7, so 9999999 is the largest count", ratioRule,
    ratioRule, ratioRule};
enum ResultFile { pathObj, modelTxt, hostPng };
const std::vector<std::string> resultFiles{"path.obj", "model.txt", "host.png"};

// A test can widen the moment in which the files are written, to stop a run there for sure.
constexpr wchar_t pauseWhileWriting[] = L"VAGREL_HOST_PAUSE_WHILE_WRITING";

// One line on standard error, written straight to the handle: the watchdog's thread may print
// while the run's thread holds the C library's stream.
void printError(const std::string& line) {
  const std::string text = "vagrel-host: " + line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

// The folder as the user typed it, as a folder: "out/".
std::string folderShown(const std::string& typed) {
  return typed.back() == '/' || typed.back() == '\\' ? typed : typed + "/";
}

// What a failed run leaves, in the words that end its message.
std::string keptClause(const HeadlessOptions& options) {
  const std::string shown = folderShown(options.outFolder);
  std::error_code error;
  const std::filesystem::path folder = pathOfText(options.outFolder);
  if (!std::filesystem::is_directory(folder, error)) return "no folder " + shown + " was made";
  if (ResultFolder(folder, resultFiles).holdsEarlierResults()) {
    return shown + " keeps the results of the earlier run";
  }
  return "nothing was written to " + shown;
}

// A plug-in that never returns would hold the host forever: past the time limit the process
// ends with a message instead.
class Watchdog {
 public:
  Watchdog(int seconds, std::string kept)
      : seconds_(seconds),
        kept_(std::move(kept)),
        returned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, &Watchdog::watch, this, 0, nullptr);
  }
  ~Watchdog() {
    SetEvent(returned_);
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(returned_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  void dialogSeen() { dialogSeen_ = true; }

 private:
  static DWORD WINAPI watch(void* self) {
    auto* dog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(dog->returned_, static_cast<DWORD>(dog->seconds_) * 1000) ==
            WAIT_OBJECT_0 ||
        !interruption::mayEnd())
      return 0;
    printError("the plug-in did not return within " + std::to_string(dog->seconds_) + " s" +
               (dog->dialogSeen_ ? "" : " and showed no \"Make Random Path\" dialog") + "; " +
               dog->kept_);
    ExitProcess(exitTimedOut);
  }

  int seconds_;
  std::string kept_;
  HANDLE returned_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> dialogSeen_{false};
};

BOOL CALLBACK childNeedsPaint(HWND child, LPARAM found) {
  if (GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

bool needsPaint(HWND window) {
  bool found = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  EnumChildWindows(window, &childNeedsPaint, reinterpret_cast<LPARAM>(&found));
  return found;
}

// One argument as a POSIX shell reads it back: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.,_/:=") ==
          std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shortest text that reads back as the same double.
std::string exactNumber(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

std::string counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Straight from the record's memory, for an independent check of the OBJ file.
void writeModelDump(std::ostream& stream, const HostModel& model) {
  BlockWriter out(stream);
  out << "vertices " << std::int64_t{model.vertexCount} << "\nedges "
      << std::int64_t{model.edgeCount} << '\n';
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const HostVertex& v = model.vertexList[i];
    out << "vertex " << std::int64_t{v.positionX} << ' ' << std::int64_t{v.positionY} << ' '
        << std::int64_t{v.positionZ} << '\n';
  }
  for (const ModelEdge& e : model.edges())
    out << "edge " << std::int64_t{e.first} << ' ' << std::int64_t{e.second} << '\n';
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
    for (const auto step :
         {&HeadlessRun::callPlugin, &HeadlessRun::checkCall, &HeadlessRun::checkPath,
          &HeadlessRun::findSeed, &HeadlessRun::writeResults}) {
      const std::string problem = (this->*step)();
      if (problem.empty() && !interruption::interrupted()) continue;
      if (!interruption::mayEnd()) return interruption::end();
      printError(problem + "; " + kept_);
      return exitFailed;
    }
    printSummary();
    return exitDone;
  }

 private:
  std::string callPlugin();
  void answerDialog(DialogUser& user, Watchdog& watchdog);
  std::string checkCall();
  std::string checkPath();
  std::string findSeed();
  std::string writeResults();
  void printSummary() const;
  std::string replayCommand() const;

  HostDocument& document_;
  HostModel& model_;
  HWND view_;
  const HostArguments& arguments_;
  const HeadlessOptions& options_;
  const std::string kept_;
  const Clock::time_point start_ = Clock::now();

  DialogRun dialog_;
  std::array<std::string, 4> shown_;  // the texts the dialog was confirmed with
  std::string note_;                  // reported, but the run goes on
  PathOutcome outcome_;
  Clock::time_point callStart_, callReturned_, checked_;
  std::string seedText_;
  std::optional<std::int64_t> seedSecond_;
};

std::string HeadlessRun::callPlugin() {
  pumpMessages();
  DialogDriver driver(parameterDialogTitle, std::chrono::seconds(options_.timeoutSeconds));
  Watchdog watchdog(options_.timeoutSeconds, kept_);
  callStart_ = Clock::now();
  dialog_ = driver.drive(
      [&] {
        outcome_ = document_.makeRandomPath(view_, options_.clockSecond);
        callReturned_ = Clock::now();
      },
      [&](DialogUser& user) { answerDialog(user, watchdog); });
  return dialog_.error;
}

// Types each text given over its field, in the fields' tab order, and confirms with Enter. A
// character a field refuses ends the run with the field's rule.
void HeadlessRun::answerDialog(DialogUser& user, Watchdog& watchdog) {
  watchdog.dialogSeen();
  if (user.owner() != view_) user.giveUp("the dialog is not owned by the host window");
  const std::array<const std::optional<std::string>*, 4> values{
      &options_.vertexText, &options_.ratioTexts[0], &options_.ratioTexts[1],
      &options_.ratioTexts[2]};
  for (std::size_t i = 0; i < parameterFieldIds.size(); ++i) {
    if (i > 0) user.press(VK_TAB);
    user.expectFocus(parameterFieldIds[i]);
    if (!*values[i]) continue;
    const std::string& value = **values[i];
    const Typed typed = user.typeOver(value);
    if (!typed.refused.empty()) {
      user.giveUp("the " + std::string(fieldNames[i]) + " field refused \"" + typed.refused +
                  "\" of \"" + value + "\": it " + fieldRules[i] + " (it shows \"" + typed.shown +
                  "\")");
    }
  }
  shown_ = user.parameterTexts();
  if (!options_.dialogScreenshot.empty()) {
    // The host's thread paints the dialog when its queue runs dry.
    RedrawWindow(user.dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    const auto until = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
    while (needsPaint(user.dialog()) && Clock::now() < until) Sleep(20);
    const std::wstring problem =
        needsPaint(user.dialog()) ? L"the dialog was not painted in time"
                                  : saveWindowPng(user.dialog(), widen(options_.dialogScreenshot));
    if (!problem.empty()) {
      note_ = "the dialog screenshot " + options_.dialogScreenshot +
              " was not written: " + narrow(problem);
    }
  }
  user.press(VK_RETURN);
}

// The call as a whole: it happened, showed its dialog, was confirmed, kept the contract, and
// found room for everything in the host.
std::string HeadlessRun::checkCall() {
  if (!outcome_.called) {
    return options_.clockSecond ? "the plug-in reads no clock the host can set, so it cannot be "
                                  "shown a chosen second"
                                : "there is no plug-in to call";
  }
  if (!dialog_.dialogSeen)
    return "the plug-in returned without showing its \"Make Random Path\" dialog";
  if (!note_.empty()) printError("note: " + note_);
  if (!outcome_.confirmed) return "the plug-in reported a cancelled dialog after Enter";
  const HostCallCounts& c = outcome_.counts;
  if (!c.breaches.empty()) {
    std::string problems;
    for (const ContractBreach& breach : c.breaches) {
      if (!problems.empty()) problems += "; ";
      problems.append("\"").append(breach.rule).append("\" (").append(breach.what).append(")");
    }
    const auto more = c.breachCount - static_cast<std::int64_t>(c.breaches.size());
    if (more > 0) problems += "; " + std::to_string(more) + " more";
    return "the plug-in broke the host contract: " + problems;
  }
  if (outcome_.hostOutOfMemory()) {
    return narrow(memoryShortfall(outcome_)) +
           " (the plug-in did nothing wrong; ask for fewer vertices)";
  }
  return {};
}

// The path itself: as many vertices and edges as the texts ask for, each edge joining two
// consecutive vertices, the host's own bytes intact, the first vertex at the cursor.
std::string HeadlessRun::checkPath() {
  const oracle::Parameters parameters =
      oracle::convertTexts(shown_[0], shown_[1], shown_[2], shown_[3], model_.referenceLength);
  const std::int32_t expected = parameters.vertexTotal <= 1 ? 1 : parameters.vertexTotal;
  const std::int32_t added = outcome_.verticesAdded, edgesAdded = outcome_.edgesAdded;
  if (added != expected || edgesAdded != expected - 1) {
    return "the plug-in added " + counted(added, "vertex", "vertices") + " and " +
           counted(edgesAdded, "edge", "edges") + " for a vertex count of \"" + shown_[0] +
           "\" (expected " + std::to_string(expected) + " and " + std::to_string(expected - 1) +
           ")";
  }
  for (std::int32_t i = outcome_.verticesBefore; i < model_.vertexCount; ++i) {
    if (!model_.hostBytesIntact(i)) {
      return "the plug-in wrote into the host's own bytes 0-19 of vertex " + std::to_string(i);
    }
  }
  for (std::int32_t j = 0; j < edgesAdded; ++j) {
    const ModelEdge edge = model_.edges()[static_cast<std::size_t>(outcome_.edgesBefore + j)];
    if (edge.first != outcome_.verticesBefore + j || edge.second != edge.first + 1) {
      return "edge " + std::to_string(outcome_.edgesBefore + j) +
             " does not join two consecutive path vertices";
    }
  }
  if (model_.position(outcome_.verticesBefore) != model_.cursor()) {
    return "the path does not start at the 3D cursor";
  }
  return {};
}

// The second that seeded the path. When the host saw the plug-in read its clock once, the path
// must be that second's; otherwise the seconds the call lasted are searched.
std::string HeadlessRun::findSeed() {
  const oracle::Parameters parameters =
      oracle::convertTexts(shown_[0], shown_[1], shown_[2], shown_[3], model_.referenceLength);
  std::vector<oracle::Position> path;
  path.reserve(static_cast<std::size_t>(outcome_.verticesAdded));
  for (std::int32_t i = outcome_.verticesBefore; i < model_.vertexCount; ++i) {
    const ModelPosition p = model_.position(i);
    path.push_back({p.x, p.y, p.z});
  }
  const std::optional<std::int64_t> secondRead = pathSecond(outcome_);
  const std::int64_t first = secondRead.value_or(outcome_.secondBefore);
  const std::int64_t last = secondRead.value_or(outcome_.secondAfter);
  bool rangesKnown = true;
  for (std::int32_t range : parameters.ranges) {
    // Outside the window a plug-in may use the range as it is; which one it used is not known.
    rangesKnown = rangesKnown && range >= oracle::smallestRange && range <= oracle::largestRange;
  }
  seedSecond_ = secondRead;
  if (!rangesKnown) {
    const std::string unchecked = "not checked: a step range lies outside " +
                                  std::to_string(oracle::smallestRange) + " to " +
                                  std::to_string(oracle::largestRange);
    seedText_ = secondRead ? std::to_string(*secondRead) + " (" + utcText(*secondRead) + "; " +
                                 unchecked + ")"
                           : "between " + std::to_string(first) + " and " + std::to_string(last) +
                                 " (" + unchecked + ")";
    checked_ = Clock::now();
    return {};
  }
  // Seeds are the seconds' low 32 bits; the call lasted a few seconds at most.
  const auto low = [](std::int64_t second) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(second));
  };
  const std::vector<std::uint32_t> seeds =
      oracle::seedsMatchingPath(path, parameters.ranges, low(first), low(last));
  checked_ = Clock::now();
  if (seeds.empty()) {
    return "the path matches no clock second from " + std::to_string(first) + " to " +
           std::to_string(last) + (secondRead ? ", the one the plug-in read," : "") +
           " with step ranges " + std::to_string(parameters.ranges[0]) + ", " +
           std::to_string(parameters.ranges[1]) + ", " + std::to_string(parameters.ranges[2]);
  }
  if (!seedSecond_) seedSecond_ = first + static_cast<std::int64_t>(seeds.front() - low(first));
  seedText_ = std::to_string(*seedSecond_) + " (" + utcText(*seedSecond_) + ")";
  if (seeds.size() > 1) {
    seedText_ += " or a later one up to " +
                 std::to_string(first + static_cast<std::int64_t>(seeds.back() - low(first))) +
                 " (this path does not tell them apart)";
  }
  return {};
}

// The three files, written beside the folder and put in place together once all are written.
std::string HeadlessRun::writeResults() {
  // Writing begins before the staging folder is made, so that an interruption from now on
  // lets the run take it away again.
  interruption::writingBegins();
  ResultFolder folder(pathOfText(options_.outFolder), resultFiles);
  if (std::string problem = folder.stage(); !problem.empty()) return problem;
  const std::atomic<bool>* stop = interruption::stopFlag();
  const auto cannotWrite = [&](ResultFile file, const std::wstring& why) {
    return "cannot write " + folderShown(options_.outFolder) + resultFiles[file] + ": " +
           narrow(why);
  };
  if (const std::wstring why = document_.saveObj(folder.staged("path.obj").wstring(), stop);
      !why.empty()) {
    return cannotWrite(pathObj, why);
  }
  wchar_t pause[16] = {};
  if (GetEnvironmentVariableW(pauseWhileWriting, pause, 16) > 0) {
    printError("pausing " + narrow(pause) + " s while the files are written, as " +
               narrow(pauseWhileWriting) + " asks");
    const auto until = Clock::now() + std::chrono::seconds(_wtoi(pause));
    while (Clock::now() < until && !interruption::interrupted()) Sleep(20);
  }
  {
    OutputFile dump(folder.staged("model.txt").wstring(), stop);
    writeModelDump(dump.stream(), model_);
    if (const std::wstring why = dump.close(); !why.empty()) return cannotWrite(modelTxt, why);
  }
  pumpMessages();  // the window shows the path and the saved title
  if (interruption::interrupted()) return {};
  if (const std::wstring why = saveWindowPng(view_, folder.staged("host.png").wstring());
      !why.empty()) {
    return cannotWrite(hostPng, why);
  }
  if (!interruption::mayPutInPlace()) return {};
  return folder.commit();
}

void HeadlessRun::printSummary() const {
  std::string written;
  for (const std::string& name : resultFiles) {
    written += (written.empty() ? "" : ", ") + folderShown(options_.outFolder) + name;
  }
  std::string summary = "added " + counted(outcome_.verticesAdded, "vertex", "vertices") + " and " +
                        counted(outcome_.edgesAdded, "edge", "edges") + "; bounding box " +
                        narrow(describeBounds(model_.bounds())) + "; seeded by clock second " +
                        seedText_ + "; wrote " + written;
  if (seedSecond_) summary += "; replay: " + replayCommand();
  std::printf("%s\n", summary.c_str());
  if (options_.timings) {
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
      return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const double untilVisible = static_cast<double>(dialog_.untilVisible.count()) / 1000.0;
    const double untilClosed = static_cast<double>(dialog_.untilClosed.count()) / 1000.0;
    const Clock::time_point end = Clock::now();
    std::printf(
        "timings: plug-in call %.0f ms (dialog on screen after %.0f ms and closed after %.0f ms, "
        "then the path and the return %.0f ms); host before the call %.0f ms, after it %.0f ms "
        "(check %.0f ms, files and screenshot %.0f ms)\n",
        ms(callStart_, callReturned_), untilVisible, untilClosed,
        ms(callStart_, callReturned_) - untilClosed, ms(start_, callStart_), ms(callReturned_, end),
        ms(callReturned_, checked_), ms(checked_, end));
  }
  std::fflush(stdout);
}

// The command that makes the same path again, pasted into a shell in the project folder: the
// texts the dialog was confirmed with, the model's settings, the clock second that seeded it,
// and the plug-in and the folder where the user named them.
std::string HeadlessRun::replayCommand() const {
  std::string command = hostCommand;
  const auto add = [&command](const std::string& word) { command.append(" ").append(word); };
  if (!arguments_.plugin.empty()) add(shellWord(arguments_.plugin));
  add("--headless");
  add("--clock-second");
  add(std::to_string(*seedSecond_));
  add("--vertices");
  add(shellWord(shown_[0]));
  add("--ratios");
  for (std::size_t i = 1; i < shown_.size(); ++i) add(shellWord(shown_[i]));
  add("--reference-length");
  add(exactNumber(model_.referenceLength));
  add("--cursor");
  for (std::int32_t c : {model_.cursorX, model_.cursorY, model_.cursorZ}) add(std::to_string(c));
  if (options_.outGiven) {
    add("--out");
    add(shellWord(options_.outFolder));
  }
  return command;
}

}  // namespace

int runHeadless(HostDocument& document, HWND view, const HostArguments& arguments) {
  return HeadlessRun(document, view, arguments).run();
}

int failHeadlessRun(const HeadlessOptions& options, const std::wstring& problem) {
  interruption::mayEnd();
  printError(narrow(problem) + "; " + keptClause(options));
  return exitFailed;
}

std::string interruptedLine(const HeadlessOptions& options) {
  return "interrupted; " + keptClause(options);
}
