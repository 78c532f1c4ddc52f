#include "host/reference/headless_run.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/text.h"
#include "host/reference/obj_file.h"
#include "host/reference/window_capture.h"
#include "reference/path_model.h"
#include "reference/text_model.h"

namespace {

const std::array<const wchar_t*, 4> fieldNames{L"vertex count", L"R/L ratio", L"F/B ratio", L"U/D ratio"};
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
  explicit Watchdog(int seconds) : seconds_(seconds), returned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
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
    if (WaitForSingleObject(dog->returned_, static_cast<DWORD>(dog->seconds_) * 1000) == WAIT_OBJECT_0) return 0;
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

std::wstring utcText(std::uint32_t second) {
  const std::time_t t = static_cast<std::time_t>(second);
  std::tm* utc = std::gmtime(&t);
  if (utc == nullptr) return L"";
  wchar_t text[32];
  std::wcsftime(text, 32, L"%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

bool writeModelDump(const std::wstring& path, const HostModel& model) {
  // Straight from the record's memory, for an independent check of the OBJ file.
  std::ofstream out(path.c_str(), std::ios::binary);
  out << "vertices " << model.vertexCount << "\nedges " << model.edgeCount << '\n';
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const HostVertex& v = model.vertexList[i];
    out << "vertex " << v.positionX << ' ' << v.positionY << ' ' << v.positionZ << '\n';
  }
  for (const ModelEdge& e : model.edges()) out << "edge " << e.first << ' ' << e.second << '\n';
  return static_cast<bool>(out.flush());
}

std::wstring contractProblems(const HostCallCounts& c) {
  std::wstring problems;
  const auto add = [&](std::int32_t count, const wchar_t* what) {
    if (count == 0) return;
    if (!problems.empty()) problems += L"; ";
    problems += std::to_wstring(count) + L" " + what;
  };
  if (c.notifyModelChanged != 1) {
    problems = L"notifyModelChanged was called " + std::to_wstring(c.notifyModelChanged) +
               L" times instead of once";
  }
  add(c.appendsWithoutReservation, L"append(s) without the reservation of one more element before");
  add(c.refusedEdges, L"edge(s) naming vertices that do not exist");
  add(c.appendsAfterNotification, L"append(s) after notifyModelChanged");
  add(c.failedAllocations, L"reservation(s) the host had no memory for");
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
  {
    Watchdog watchdog(options.timeoutSeconds);
    run = driver.drive([&] { outcome = window.makeRandomPath(); },
                       [&](DialogUser& user) {
                         watchdog.dialogSeen();
                         if (user.owner() != window.handle()) user.giveUp("the dialog is not owned by the host window");
                         if (options.typeValues) {
                           for (std::size_t i = 0; i < parameterFieldIds.size(); ++i) {
                             user.expectFocus(parameterFieldIds[i]);
                             const std::wstring& value = i == 0 ? options.vertexText : options.ratioTexts[i - 1];
                             const bool last = i + 1 == parameterFieldIds.size();
                             const Typed typed = user.typeOver(narrow(value), !last);
                             if (!typed.refused.empty()) {
                               user.giveUp("the " + narrow(fieldNames[i]) + " field refused \"" + typed.refused +
                                           "\" of \"" + narrow(value) + "\": it " + narrow(fieldRules[i]) +
                                           " (it shows \"" + typed.shown + "\")");
                             }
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
  if (!outcome.called) return fail(L"there is no plug-in to call");
  if (!run.dialogSeen) return fail(L"the plug-in returned without showing its \"Make Random Path\" dialog");
  if (!note.empty()) std::fprintf(stderr, "vagrel-host: note: %s\n", narrow(note).c_str());
  if (!outcome.confirmed) return fail(L"the plug-in reported a cancelled dialog after Enter");
  if (const std::wstring problems = contractProblems(outcome.counts); !problems.empty()) {
    return fail(L"the plug-in broke the host contract: " + problems);
  }

  const reference::Parameters parameters =
      reference::convertTexts(shown[0], shown[1], shown[2], shown[3], model.referenceLength);
  const std::int32_t expected = parameters.vertexTotal <= 1 ? 1 : parameters.vertexTotal;
  const std::int32_t added = model.vertexCount - outcome.verticesBefore;
  const std::int32_t edgesAdded = model.edgeCount - outcome.edgesBefore;
  if (added != expected || edgesAdded != expected - 1) {
    return fail(L"the plug-in added " + std::to_wstring(added) + L" vertices and " + std::to_wstring(edgesAdded) +
                L" edges for a vertex count of \"" + widen(shown[0]) + L"\" (expected " +
                std::to_wstring(expected) + L" and " + std::to_wstring(expected - 1) + L")");
  }
  std::vector<reference::Position> path;
  for (std::int32_t i = outcome.verticesBefore; i < model.vertexCount; ++i) {
    if (!model.hostBytesIntact(i)) {
      return fail(L"the plug-in wrote into the host's own bytes 0-19 of vertex " + std::to_wstring(i));
    }
    const ModelPosition p = model.position(i);
    path.push_back({p.x, p.y, p.z});
  }
  for (std::int32_t j = 0; j < edgesAdded; ++j) {
    const ModelEdge edge = model.edges()[static_cast<std::size_t>(outcome.edgesBefore + j)];
    if (edge.first != outcome.verticesBefore + j || edge.second != edge.first + 1) {
      return fail(L"edge " + std::to_wstring(outcome.edgesBefore + j) + L" does not join two consecutive path vertices");
    }
  }
  const ModelPosition cursor = model.cursor();
  if (path.front() != reference::Position{cursor.x, cursor.y, cursor.z}) {
    return fail(L"the path does not start at the 3D cursor");
  }

  std::wstring seedText;
  const auto first = static_cast<std::uint32_t>(outcome.secondBefore);
  const auto last = static_cast<std::uint32_t>(outcome.secondAfter);
  bool rangesKnown = true;
  for (std::int32_t range : parameters.ranges) {
    // Outside the window a plug-in may use the range as it is; which one it used is not known.
    rangesKnown = rangesKnown && range >= reference::smallestRange && range <= reference::largestRange;
  }
  if (!rangesKnown) {
    seedText = L"between " + std::to_wstring(first) + L" and " + std::to_wstring(last) +
               L" (not checked: a step range lies outside " + std::to_wstring(reference::smallestRange) + L" to " +
               std::to_wstring(reference::largestRange) + L")";
  } else {
    const std::vector<std::uint32_t> seeds = reference::seedsMatchingPath(path, parameters.ranges, first, last);
    if (seeds.empty()) {
      return fail(L"the path matches no clock second from " + std::to_wstring(first) + L" to " +
                  std::to_wstring(last) + L" with step ranges " + std::to_wstring(parameters.ranges[0]) + L", " +
                  std::to_wstring(parameters.ranges[1]) + L", " + std::to_wstring(parameters.ranges[2]));
    }
    seedText = std::to_wstring(seeds.front()) + L" (" + utcText(seeds.front()) + L")";
    if (seeds.size() > 1) {
      seedText += L" or a later one up to " + std::to_wstring(seeds.back()) + L" (this path does not tell them apart)";
    }
  }

  pumpMessages();
  const std::wstring problem = [&]() -> std::wstring {
    if (!window.saveObj(out + resultFiles[0] + partial)) return L"cannot write " + out + resultFiles[0];
    if (!writeModelDump(out + resultFiles[1] + partial, model)) return L"cannot write " + out + resultFiles[1];
    if (!saveWindowPng(window.handle(), out + resultFiles[2] + partial)) {
      return L"cannot take the screenshot " + out + resultFiles[2];
    }
    for (const wchar_t* name : resultFiles) {
      if (!MoveFileExW((out + name + partial).c_str(), (out + name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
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
  std::printf("added %d %s and %d %s; bounding box %s; seeded by clock second %s\n", added,
              added == 1 ? "vertex" : "vertices", edgesAdded, edgesAdded == 1 ? "edge" : "edges",
              narrow(describeBounds(model.bounds())).c_str(), narrow(seedText).c_str());
  std::fflush(stdout);
  return 0;
}
