#include "host/reference/headless_run.h"

#include <windows.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/text.h"
#include "host/reference/block_writer.h"
#include "host/reference/obj_file.h"
#include "host/reference/window_capture.h"
#include "oracle/path_model.h"
#include "oracle/text_model.h"

namespace {

const std::array<const wchar_t*, 4> fieldNames{L"vertex count", L"R/L ratio", L"F/B ratio",
                                               L"U/D ratio"};
// What each field takes, in the words a refusal is reported with.
const std::array<const wchar_t*, 4> fieldRules{
    L"takes digits only, at most 15 of them and no more than fit its width",
    L"takes at most 15 characters and no more than fit its width",
    L"takes at most 15 characters and no more than fit its width",
    L"takes at most 15 characters and no more than fit its width"};
// The files a run leaves behind, written under a temporary name and put in place together.
const std::array<const wchar_t*, 3> resultFiles{L"path.obj", L"model.txt", L"host.png"};
constexpr wchar_t partial[] = L".partial";

int fail(const std::wstring& message) {
  std::fprintf(stderr, "vagrel-host: %s\n", narrow(message).c_str());
  return 1;
}

LONGLONG now() {
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return ticks.QuadPart;
}

double seconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

template <typename Condition>
bool waitFor(Condition condition, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

BOOL CALLBACK childNeedsPaint(HWND child, LPARAM found) {
  if (GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

bool needsPaint(HWND window) {
  bool found = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  EnumChildWindows(window, &childNeedsPaint, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A plug-in that never returns would hold the host forever: past the time limit the process
// ends with a message instead.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : seconds_(seconds), returned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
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
    std::fprintf(stderr, "vagrel-host: the plug-in did not return within %d s%s\n", dog->seconds_,
                 dog->dialogSeen_ ? "" : " and showed no \"Make Random Path\" dialog");
    std::fflush(stderr);
    ExitProcess(3);
  }

  int seconds_;
  HANDLE returned_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> dialogSeen_{false};
};

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The calendar date of a second since 1970 in UTC, for any second a 64-bit clock gives: the C
// library's own conversion may stop in 2038.
std::wstring utcText(std::int64_t second) {
  const std::int64_t days = second >= 0 ? second / 86400 : (second - 86399) / 86400;
  const std::int64_t inDay = second - days * 86400;
  // Days since 1970-01-01 to a date in the proleptic Gregorian calendar (eras of 400 years).
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  wchar_t text[64];
  std::swprintf(text, 64, L"%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
  return text;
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

// The command that makes the same path again: the texts the dialog was confirmed with, the
// model's settings and the clock second that seeded it.
std::string replayCommand(const HeadlessOptions& options, const HostModel& model,
                          const std::array<std::string, 4>& shown, std::int64_t second) {
  std::string command = "vagrel-host";
  const auto add = [&command](const std::string& word) { command.append(" ").append(word); };
  if (!options.pluginArgument.empty()) add(shellWord(narrow(options.pluginArgument)));
  for (const char* word : {"--headless", "--clock-second"}) add(word);
  add(std::to_string(second));
  add("--vertices");
  add(shellWord(shown[0]));
  add("--ratios");
  for (std::size_t i = 1; i < shown.size(); ++i) add(shellWord(shown[i]));
  add("--reference-length");
  add(exactNumber(model.referenceLength));
  add("--cursor");
  for (std::int32_t c : {model.cursorX, model.cursorY, model.cursorZ}) add(std::to_string(c));
  return command;
}

bool writeModelDump(const std::wstring& path, const HostModel& model) {
  // Straight from the record's memory, for an independent check of the OBJ file.
  std::ofstream file(path.c_str(), std::ios::binary);
  {
    BlockWriter out(file);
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
  return static_cast<bool>(file.flush());
}

std::wstring contractProblems(const HostCallCounts& c) {
  std::wstring problems;
  for (const ContractBreach& breach : c.breaches) {
    if (!problems.empty()) problems += L"; ";
    problems += L"\"" + widen(breach.rule) + L"\" (" + widen(breach.what) + L")";
  }
  if (c.breachCount > static_cast<std::int64_t>(c.breaches.size())) {
    problems += L"; " +
                std::to_wstring(c.breachCount - static_cast<std::int64_t>(c.breaches.size())) +
                L" more";
  }
  if (c.failedAllocations > 0) {
    if (!problems.empty()) problems += L"; ";
    problems +=
        std::to_wstring(c.failedAllocations) + L" reservation(s) the host had no memory for";
  }
  return problems;
}

// The folder and every missing folder above it.
bool createFolders(const std::wstring& path) {
  for (std::size_t end = path.find_first_of(L"\\/", 1); end != std::wstring::npos;
       end = path.find_first_of(L"\\/", end + 1)) {
    CreateDirectoryW(path.substr(0, end).c_str(), nullptr);
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

}  // namespace

int runHeadless(HostWindow& window, HostModel& model, const HeadlessOptions& options) {
  const LONGLONG runStart = now();
  if (!createFolders(options.outDirectory)) {
    return fail(L"cannot create the output folder \"" + options.outDirectory + L"\"");
  }
  const std::wstring out = options.outDirectory + L"\\";
  // No earlier run's files may pass for this run's results.
  for (const wchar_t* name : resultFiles) {
    DeleteFileW((out + name).c_str());
    DeleteFileW((out + name + partial).c_str());
  }
  pumpMessages();

  DialogDriver driver(parameterDialogTitle, std::chrono::seconds(options.timeoutSeconds));
  std::array<std::string, 4> shown;
  std::wstring note;
  PathOutcome outcome;
  DialogRun run;
  const LONGLONG callStart = now();
  LONGLONG callReturned = 0;
  {
    Watchdog watchdog(options.timeoutSeconds);
    run = driver.drive(
        [&] {
          outcome = window.makeRandomPath(options.clockSecond);
          callReturned = now();
        },
        [&](DialogUser& user) {
          watchdog.dialogSeen();
          if (user.owner() != window.handle())
            user.giveUp("the dialog is not owned by the host window");
          const std::array<const std::optional<std::wstring>*, 4> values{
              &options.vertexText, &options.ratioTexts[0], &options.ratioTexts[1],
              &options.ratioTexts[2]};
          for (std::size_t i = 0; i < parameterFieldIds.size(); ++i) {
            if (i > 0) user.press(VK_TAB);
            user.expectFocus(parameterFieldIds[i]);
            if (!*values[i]) continue;
            const std::string value = narrow(**values[i]);
            const Typed typed = user.typeOver(value);
            if (!typed.refused.empty()) {
              user.giveUp("the " + narrow(fieldNames[i]) + " field refused \"" + typed.refused +
                          "\" of \"" + value + "\": it " + narrow(fieldRules[i]) + " (it shows \"" +
                          typed.shown + "\")");
            }
          }
          shown = user.parameterTexts();
          if (!options.dialogScreenshot.empty()) {
            // The host's thread paints the dialog when its queue runs dry.
            RedrawWindow(user.dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            const bool painted = waitFor([&] { return !needsPaint(user.dialog()); },
                                         static_cast<DWORD>(options.timeoutSeconds) * 1000);
            if (!painted || !saveWindowPng(user.dialog(), options.dialogScreenshot)) {
              note = L"the dialog screenshot could not be written";
            }
          }
          user.press(VK_RETURN);
        });
  }
  if (!run.error.empty()) return fail(widen(run.error));
  if (!outcome.called) {
    return fail(
        options.clockSecond
            ? L"the plug-in reads no clock the host can set, so it cannot be shown a chosen second"
            : L"there is no plug-in to call");
  }
  if (!run.dialogSeen)
    return fail(L"the plug-in returned without showing its \"Make Random Path\" dialog");
  if (!note.empty()) std::fprintf(stderr, "vagrel-host: note: %s\n", narrow(note).c_str());
  if (!outcome.confirmed) return fail(L"the plug-in reported a cancelled dialog after Enter");
  if (const std::wstring problems = contractProblems(outcome.counts); !problems.empty()) {
    return fail(L"the plug-in broke the host contract: " + problems);
  }

  const oracle::Parameters parameters =
      oracle::convertTexts(shown[0], shown[1], shown[2], shown[3], model.referenceLength);
  const std::int32_t expected = parameters.vertexTotal <= 1 ? 1 : parameters.vertexTotal;
  const std::int32_t added = model.vertexCount - outcome.verticesBefore;
  const std::int32_t edgesAdded = model.edgeCount - outcome.edgesBefore;
  if (added != expected || edgesAdded != expected - 1) {
    return fail(L"the plug-in added " + std::to_wstring(added) + L" vertices and " +
                std::to_wstring(edgesAdded) + L" edges for a vertex count of \"" + widen(shown[0]) +
                L"\" (expected " + std::to_wstring(expected) + L" and " +
                std::to_wstring(expected - 1) + L")");
  }
  std::vector<oracle::Position> path;
  for (std::int32_t i = outcome.verticesBefore; i < model.vertexCount; ++i) {
    if (!model.hostBytesIntact(i)) {
      return fail(L"the plug-in wrote into the host's own bytes 0-19 of vertex " +
                  std::to_wstring(i));
    }
    const ModelPosition p = model.position(i);
    path.push_back({p.x, p.y, p.z});
  }
  for (std::int32_t j = 0; j < edgesAdded; ++j) {
    const ModelEdge edge = model.edges()[static_cast<std::size_t>(outcome.edgesBefore + j)];
    if (edge.first != outcome.verticesBefore + j || edge.second != edge.first + 1) {
      return fail(L"edge " + std::to_wstring(outcome.edgesBefore + j) +
                  L" does not join two consecutive path vertices");
    }
  }
  const ModelPosition cursor = model.cursor();
  if (path.front() != oracle::Position{cursor.x, cursor.y, cursor.z}) {
    return fail(L"the path does not start at the 3D cursor");
  }

  // The second the plug-in read of its clock, when the host saw it read it once: the path must
  // be that second's. Otherwise the seconds the call lasted are searched.
  std::optional<std::int64_t> secondRead;
  if (outcome.clockWatched && outcome.secondsRead.size() == 1)
    secondRead = outcome.secondsRead.front();
  const std::int64_t first =
      secondRead ? *secondRead : static_cast<std::int64_t>(outcome.secondBefore);
  const std::int64_t last =
      secondRead ? *secondRead : static_cast<std::int64_t>(outcome.secondAfter);
  bool rangesKnown = true;
  for (std::int32_t range : parameters.ranges) {
    // Outside the window a plug-in may use the range as it is; which one it used is not known.
    rangesKnown = rangesKnown && range >= oracle::smallestRange && range <= oracle::largestRange;
  }
  std::wstring seedText;
  std::optional<std::int64_t> seedSecond = secondRead;
  if (!rangesKnown) {
    const std::wstring unchecked = L"not checked: a step range lies outside " +
                                   std::to_wstring(oracle::smallestRange) + L" to " +
                                   std::to_wstring(oracle::largestRange);
    seedText = secondRead ? std::to_wstring(*secondRead) + L" (" + utcText(*secondRead) + L"; " +
                                unchecked + L")"
                          : L"between " + std::to_wstring(first) + L" and " +
                                std::to_wstring(last) + L" (" + unchecked + L")";
  } else {
    // Seeds are the seconds' low 32 bits; the call lasted a few seconds at most.
    const auto low = [](std::int64_t second) {
      return static_cast<std::uint32_t>(static_cast<std::uint64_t>(second));
    };
    const std::vector<std::uint32_t> seeds =
        oracle::seedsMatchingPath(path, parameters.ranges, low(first), low(last));
    if (seeds.empty()) {
      return fail(L"the path matches no clock second from " + std::to_wstring(first) + L" to " +
                  std::to_wstring(last) + (secondRead ? L", the one the plug-in read," : L"") +
                  L" with step ranges " + std::to_wstring(parameters.ranges[0]) + L", " +
                  std::to_wstring(parameters.ranges[1]) + L", " +
                  std::to_wstring(parameters.ranges[2]));
    }
    if (!seedSecond) seedSecond = first + static_cast<std::int64_t>(seeds.front() - low(first));
    seedText = std::to_wstring(*seedSecond) + L" (" + utcText(*seedSecond) + L")";
    if (seeds.size() > 1) {
      seedText += L" or a later one up to " +
                  std::to_wstring(first + static_cast<std::int64_t>(seeds.back() - low(first))) +
                  L" (this path does not tell them apart)";
    }
  }
  const LONGLONG callEnd = now();

  pumpMessages();
  const std::wstring problem = [&]() -> std::wstring {
    if (!window.saveObj(out + resultFiles[0] + partial))
      return L"cannot write " + out + resultFiles[0];
    if (!writeModelDump(out + resultFiles[1] + partial, model))
      return L"cannot write " + out + resultFiles[1];
    if (!saveWindowPng(window.handle(), out + resultFiles[2] + partial)) {
      return L"cannot take the screenshot " + out + resultFiles[2];
    }
    for (const wchar_t* name : resultFiles) {
      if (!MoveFileExW((out + name + partial).c_str(), (out + name).c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
        return L"cannot put " + out + name + L" in place";
      }
    }
    return {};
  }();
  if (!problem.empty()) {
    for (const wchar_t* name : resultFiles) {
      DeleteFileW((out + name + partial).c_str());
      DeleteFileW((out + name).c_str());
    }
    return fail(problem);
  }
  const std::string separator = options.outDirectory.find(L'\\') != std::wstring::npos ? "\\" : "/";
  std::string written;
  for (const wchar_t* name : resultFiles) {
    written +=
        (written.empty() ? "" : ", ") + narrow(options.outDirectory) + separator + narrow(name);
  }
  std::string summary = "added " + std::to_string(added) + (added == 1 ? " vertex" : " vertices") +
                        " and " + std::to_string(edgesAdded) +
                        (edgesAdded == 1 ? " edge" : " edges") + "; bounding box " +
                        narrow(describeBounds(model.bounds())) + "; seeded by clock second " +
                        narrow(seedText) + "; wrote " + written;
  if (seedSecond) summary += "; replay: " + replayCommand(options, model, shown, *seedSecond);
  std::printf("%s\n", summary.c_str());
  if (options.timings) {
    const auto ms = [](LONGLONG from, LONGLONG to) { return 1000.0 * seconds(to - from); };
    std::printf(
        "timings: plug-in call %.0f ms (dialog on screen after %.0f ms and closed after %.0f ms, "
        "then the "
        "path and the return %.0f ms); host before the call %.0f ms, after it %.0f ms (check %.0f "
        "ms, files "
        "and screenshot %.0f ms)\n",
        ms(callStart, callReturned), static_cast<double>(run.untilVisible.count()) / 1000.0,
        static_cast<double>(run.untilClosed.count()) / 1000.0,
        ms(callStart, callReturned) - static_cast<double>(run.untilClosed.count()) / 1000.0,
        ms(runStart, callStart), ms(callReturned, now()), ms(callReturned, callEnd),
        ms(callEnd, now()));
  }
  std::fflush(stdout);
  return 0;
}
