#include "host/reference/headless_run.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/common/clock_second.h"
#include "host/common/dialog_driver.h"
#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/reference/block_writer.h"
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

// One line on standard error, written straight to the handle: the interruption's thread may
// print while the run's thread holds the C library's stream.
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

// Ctrl-C, which is SIGINT under Wine. Before the files are written the run just ends; while
// they are written, each write after it fails and the run removes what it wrote; once they are
// being put in place, the run finishes. Whatever the moment, the folder is left whole.
class Interruption {
 public:
  explicit Interruption(std::string kept) : kept_(std::move(kept)) {
    InitializeCriticalSection(&lock_);
    current = this;
    SetConsoleCtrlHandler(&Interruption::handler, TRUE);
  }
  ~Interruption() {
    SetConsoleCtrlHandler(&Interruption::handler, FALSE);
    current = nullptr;
    DeleteCriticalSection(&lock_);
  }
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  const std::atomic<bool>* stopFlag() const { return &stop_; }
  bool interrupted() const { return stop_.load(); }
  void writingBegins() { setStage(Stage::writing); }
  // False when the run was interrupted; otherwise from now on an interruption waits for it.
  bool mayPutInPlace() {
    EnterCriticalSection(&lock_);
    const bool may = !stop_.load();
    if (may) stage_ = Stage::puttingInPlace;
    LeaveCriticalSection(&lock_);
    return may;
  }
  int end() {
    printError("interrupted; " + kept_);
    return exitInterrupted;
  }

 private:
  enum class Stage { before, writing, puttingInPlace };
  void setStage(Stage stage) {
    EnterCriticalSection(&lock_);
    stage_ = stage;
    LeaveCriticalSection(&lock_);
  }
  static BOOL WINAPI handler(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    Interruption& self = *current;
    EnterCriticalSection(&self.lock_);
    if (self.stage_ == Stage::before) {
      // Nothing of this run is on disk: the process ends here, inside the lock.
      printError("interrupted; " + self.kept_);
      ExitProcess(exitInterrupted);
    }
    if (self.stage_ == Stage::writing) self.stop_ = true;
    LeaveCriticalSection(&self.lock_);
    return TRUE;
  }

  static inline Interruption* current = nullptr;
  std::string kept_;
  CRITICAL_SECTION lock_;
  Stage stage_ = Stage::before;
  std::atomic<bool> stop_{false};
};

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
        WAIT_OBJECT_0)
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

// One result file written on a thread of its own while the run goes on.
class FileWriter {
 public:
  // `write` returns empty, or why the file could not be written.
  explicit FileWriter(std::function<std::wstring()> write) : write_(std::move(write)) {
    try {
      thread_ = std::jthread([this] { writeNow(); });
    } catch (const std::system_error&) {
      writeNow();  // without a thread to spare, the file is written here, in turn
    }
  }

  // Waits for the file: empty, or why it could not be written.
  const std::wstring& problem() {
    if (thread_.joinable()) thread_.join();
    return problem_;
  }
  // When the file was written, once problem() returned.
  Clock::time_point done() const { return done_; }

 private:
  void writeNow() {
    try {
      problem_ = write_();
    } catch (const std::bad_alloc&) {
      problem_ = L"the host has no memory left to write it (ask for fewer vertices)";
    }
    done_ = Clock::now();
  }

  std::function<std::wstring()> write_;
  std::wstring problem_;
  Clock::time_point done_;
  std::jthread thread_;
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
        kept_(keptClause(options_)),
        interruption_(kept_) {}

  int run() {
    for (const auto step :
         {&HeadlessRun::callPlugin, &HeadlessRun::checkCall, &HeadlessRun::checkPath,
          &HeadlessRun::findSeed, &HeadlessRun::writeResults}) {
      const std::string problem = (this->*step)();
      if (interruption_.interrupted()) return interruption_.end();
      if (!problem.empty()) {
        printError(problem + "; " + kept_);
        return exitFailed;
      }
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
  Interruption interruption_;
  const Clock::time_point start_ = Clock::now();

  DialogRun dialog_;
  std::array<std::string, 4> shown_;  // the texts the dialog was confirmed with
  std::string note_;                  // reported, but the run goes on
  PathOutcome outcome_;
  Clock::time_point callStart_, pathTold_, callReturned_, checked_;
  Clock::time_point objWritten_, shotTaken_, dumpWritten_;
  std::string seedText_;
  std::optional<std::int64_t> seedSecond_;
};

std::string HeadlessRun::callPlugin() {
  pumpMessages();
  DialogDriver driver(parameterDialogTitle, std::chrono::seconds(options_.timeoutSeconds));
  Watchdog watchdog(options_.timeoutSeconds, kept_);
  // The document tells the window of the new path, which the window draws at once, before
  // makeRandomPath returns: that part of the call is the host's time, not the plug-in's.
  const std::function<void(HostDocument::Change)> window = document_.changed;
  document_.changed = [this, window](HostDocument::Change change) {
    if (change == HostDocument::Change::contents) pathTold_ = Clock::now();
    if (window) window(change);
  };
  callStart_ = Clock::now();
  dialog_ = driver.drive(
      [&] {
        outcome_ = document_.makeRandomPath(view_, options_.clockSecond);
        callReturned_ = Clock::now();
      },
      [&](DialogUser& user) { answerDialog(user, watchdog); });
  document_.changed = window;
  if (pathTold_ == Clock::time_point()) pathTold_ = callReturned_;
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
// The two text files are written side by side on threads of their own; this thread takes the
// screenshot once path.obj is written, since the window's title then says the model is saved.
std::string HeadlessRun::writeResults() {
  ResultFolder folder(pathOfText(options_.outFolder), resultFiles);
  if (std::string problem = folder.stage(); !problem.empty()) return problem;
  interruption_.writingBegins();
  const std::atomic<bool>* stop = interruption_.stopFlag();
  const auto cannotWrite = [&](ResultFile file, const std::wstring& why) {
    return "cannot write " + folderShown(options_.outFolder) + resultFiles[file] + ": " +
           narrow(why);
  };
  // After the folder: whatever way this step ends, the writers are done before the folder
  // takes away what they wrote.
  FileWriter obj([&, path = folder.staged("path.obj").wstring()] {
    return document_.writeObjFile(path, stop);
  });
  FileWriter dump([&, path = folder.staged("model.txt").wstring()] {
    OutputFile file(path, stop);
    writeModelDump(file.stream(), model_);
    return file.close();
  });
  if (const std::wstring& why = obj.problem(); !why.empty()) return cannotWrite(pathObj, why);
  objWritten_ = obj.done();
  document_.markSaved();
  wchar_t pause[16] = {};
  if (GetEnvironmentVariableW(pauseWhileWriting, pause, 16) > 0) {
    printError("pausing " + narrow(pause) + " s while the files are written, as " +
               narrow(pauseWhileWriting) + " asks");
    const auto until = Clock::now() + std::chrono::seconds(_wtoi(pause));
    while (Clock::now() < until && !interruption_.interrupted()) Sleep(20);
  }
  pumpMessages();  // the window shows the path and the saved title
  if (interruption_.interrupted()) return {};
  if (const std::wstring why = saveWindowPng(view_, folder.staged("host.png").wstring());
      !why.empty()) {
    return cannotWrite(hostPng, why);
  }
  shotTaken_ = Clock::now();
  if (const std::wstring& why = dump.problem(); !why.empty()) return cannotWrite(modelTxt, why);
  dumpWritten_ = dump.done();
  if (!interruption_.mayPutInPlace()) return {};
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
    const double call = ms(callStart_, callReturned_);
    std::printf(
        "timings: plug-in call %.0f ms (dialog on screen after %.0f ms and closed after %.0f ms, "
        "then the path and the return %.0f ms, of which the host's window drawing the path %.0f "
        "ms); host before the call %.0f ms, after it %.0f ms (check %.0f ms, files and screenshot "
        "%.0f ms: path.obj %.0f ms and model.txt %.0f ms side by side, the screenshot %.0f ms "
        "after path.obj, putting the files in place %.0f ms)\n",
        call, untilVisible, untilClosed, call - untilClosed, ms(pathTold_, callReturned_),
        ms(start_, callStart_), ms(callReturned_, end), ms(callReturned_, checked_),
        ms(checked_, end), ms(checked_, objWritten_), ms(checked_, dumpWritten_),
        ms(objWritten_, shotTaken_), ms(std::max(shotTaken_, dumpWritten_), end));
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
  printError(narrow(problem) + "; " + keptClause(options));
  return exitFailed;
}
