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

#include "host/reference/obj_file.h"
#include "host/reference/window_capture.h"
#include "reference/path_model.h"
#include "reference/text_model.h"

namespace {

const wchar_t dialogTitle[] = L"Make Random Path";
constexpr std::array<int, 4> fieldIds{101, 110, 111, 112};
const std::array<const wchar_t*, 4> fieldNames{L"vertex count", L"R/L ratio", L"F/B ratio",
                                               L"U/D ratio"};
const wchar_t* const defaultVertexText = L"10";
const wchar_t* const defaultRatioText = L"0.10";

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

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

struct DialogSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (std::wstring(title) == dialogTitle && GetWindow(window, GW_OWNER) == search->owner &&
      IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND findDialog(HWND owner, DWORD thread) {
  DialogSearch search{owner, nullptr};
  EnumThreadWindows(thread, &matchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND focusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

std::wstring textOf(HWND control) {
  wchar_t text[128] = {};
  // Cross-thread: the control answers from the host's thread, inside the dialog's loop.
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, &copied);
  return text;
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

void pressKey(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Plays the user's part from its own thread while the host's thread sits in the plug-in's
// modal dialog loop: keys are posted to the control that has the focus, exactly where a
// keyboard would send them, so the dialog's own key handling (Tab, Enter) does the rest.
struct DialogDriver {
  HWND owner = nullptr;
  DWORD hostThread = 0;
  const HeadlessOptions* options = nullptr;
  HANDLE entryReturned = nullptr;
  std::wstring failure;
  std::wstring note;

  void run() {
    const DWORD limit = static_cast<DWORD>(options->timeoutSeconds) * 1000;
    HWND dialog = nullptr;
    waitFor([&] {
      dialog = findDialog(owner, hostThread);
      return dialog != nullptr || WaitForSingleObject(entryReturned, 0) == WAIT_OBJECT_0;
    }, limit);
    if (dialog == nullptr) {
      failure = WaitForSingleObject(entryReturned, 0) == WAIT_OBJECT_0
                    ? L"the plug-in returned without showing its \"Make Random Path\" dialog"
                    : L"no \"Make Random Path\" dialog owned by the host window appeared within " +
                          std::to_wstring(options->timeoutSeconds) + L" s";
      return;
    }
    if (!waitFor([&] { HWND f = focusOf(hostThread); return f != nullptr && GetParent(f) == dialog; },
                 limit)) {
      abandon(dialog, L"no control of the dialog has the keyboard focus");
      return;
    }
    if (options->typeValues && !typeFields(dialog, limit)) return;
    if (!options->dialogScreenshot.empty()) {
      // The host's thread paints the dialog when its queue runs dry; wait until nothing of
      // the dialog is left to paint.
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      const bool painted = waitFor([&] { return !needsPaint(dialog); }, limit);
      if (!painted || !saveWindowPng(dialog, options->dialogScreenshot)) {
        note = L"the dialog screenshot could not be written";
      }
    }
    pressKey(focusOf(hostThread), VK_RETURN);
    if (!waitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, limit)) {
      abandon(dialog, L"the dialog did not close after Enter");
    }
  }

  bool typeFields(HWND dialog, DWORD limit) {
    const std::array<const std::wstring*, 4> values{&options->vertexText, &options->ratioTexts[0],
                                                    &options->ratioTexts[1], &options->ratioTexts[2]};
    for (std::size_t i = 0; i < fieldIds.size(); ++i) {
      HWND field = focusOf(hostThread);
      if (GetDlgCtrlID(field) != fieldIds[i]) {
        abandon(dialog, L"the keyboard focus is on control " + std::to_wstring(GetDlgCtrlID(field)) +
                            L", not on the " + fieldNames[i] + L" field (" +
                            std::to_wstring(fieldIds[i]) + L")");
        return false;
      }
      // Select all, then type: what a user does to replace a field's text.
      PostMessageW(field, EM_SETSEL, 0, -1);
      for (wchar_t c : *values[i]) PostMessageW(field, WM_CHAR, c, 1);
      if (!waitFor([&] { return textOf(field) == *values[i]; }, limit)) {
        abandon(dialog, L"the " + std::wstring(fieldNames[i]) + L" field shows \"" + textOf(field) +
                            L"\" after typing \"" + *values[i] + L"\"");
        return false;
      }
      if (i + 1 < fieldIds.size()) {
        pressKey(field, VK_TAB);
        if (!waitFor([&] { return focusOf(hostThread) != field; }, limit)) {
          abandon(dialog, L"Tab did not move the focus on from the " + std::wstring(fieldNames[i]) +
                              L" field");
          return false;
        }
      }
    }
    return true;
  }

  // Closes the dialog the way a user gives up, so the plug-in returns and the host can report.
  void abandon(HWND dialog, const std::wstring& why) {
    failure = why;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  static DWORD WINAPI thread(void* self) {
    auto* driver = static_cast<DialogDriver*>(self);
    driver->run();
    // A plug-in that never returns would hold the host forever: end the process instead.
    const DWORD limit = static_cast<DWORD>(driver->options->timeoutSeconds) * 1000;
    if (WaitForSingleObject(driver->entryReturned, limit) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "vagrel-host: %s; the plug-in did not return within %d s\n",
                   driver->failure.empty() ? "the dialog closed" : narrow(driver->failure).c_str(),
                   driver->options->timeoutSeconds);
      std::fflush(stderr);
      ExitProcess(3);
    }
    return 0;
  }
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
  pumpMessages();

  DialogDriver driver;
  driver.owner = window.handle();
  driver.hostThread = GetCurrentThreadId();
  driver.options = &options;
  driver.entryReturned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &DialogDriver::thread, &driver, 0, nullptr);
  if (driver.entryReturned == nullptr || thread == nullptr) return fail(L"cannot start the dialog driver");

  const PathOutcome outcome = window.makeRandomPath();
  SetEvent(driver.entryReturned);
  const bool joined =
      WaitForSingleObject(thread, static_cast<DWORD>(options.timeoutSeconds) * 1000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  CloseHandle(driver.entryReturned);
  if (!joined) return fail(L"the dialog driver did not finish");
  if (!driver.failure.empty()) return fail(driver.failure);
  if (!driver.note.empty()) std::fprintf(stderr, "vagrel-host: note: %s\n", narrow(driver.note).c_str());
  if (!outcome.called) return fail(L"there is no plug-in to call");
  if (!outcome.confirmed) return fail(L"the plug-in reported a cancelled dialog after Enter");
  if (const std::wstring problems = contractProblems(outcome.counts); !problems.empty()) {
    return fail(L"the plug-in broke the host contract: " + problems);
  }

  const std::wstring vertexText = options.typeValues ? options.vertexText : defaultVertexText;
  const std::int32_t asked = reference::integerText(narrow(vertexText));
  const std::int32_t expected = asked <= 1 ? 1 : asked;
  const std::int32_t added = model.vertexCount - outcome.verticesBefore;
  const std::int32_t edgesAdded = model.edgeCount - outcome.edgesBefore;
  if (added != expected || edgesAdded != expected - 1) {
    return fail(L"the plug-in added " + std::to_wstring(added) + L" vertices and " +
                std::to_wstring(edgesAdded) + L" edges for a vertex count of \"" + vertexText +
                L"\" (expected " + std::to_wstring(expected) + L" and " +
                std::to_wstring(expected - 1) + L")");
  }
  std::vector<ModelPosition> path;
  for (std::int32_t i = outcome.verticesBefore; i < model.vertexCount; ++i) {
    if (!model.hostBytesIntact(i)) {
      return fail(L"the plug-in wrote into the host's own bytes 0-19 of vertex " + std::to_wstring(i));
    }
    path.push_back(model.position(i));
  }
  for (std::int32_t j = 0; j < edgesAdded; ++j) {
    const ModelEdge edge = model.edges()[static_cast<std::size_t>(outcome.edgesBefore + j)];
    if (edge.first != outcome.verticesBefore + j || edge.second != edge.first + 1) {
      return fail(L"edge " + std::to_wstring(outcome.edgesBefore + j) +
                  L" does not join two consecutive path vertices");
    }
  }
  if (path.front() != model.cursor()) return fail(L"the path does not start at the 3D cursor");

  pumpMessages();
  const std::wstring out = options.outDirectory + L"\\";
  if (!window.saveObj(out + L"path.obj")) return fail(L"cannot write " + out + L"path.obj");
  if (!writeModelDump(out + L"model.txt", model)) return fail(L"cannot write " + out + L"model.txt");
  if (!saveWindowPng(window.handle(), out + L"host.png")) {
    return fail(L"cannot take the screenshot " + out + L"host.png");
  }

  std::wstring seedText;
  std::array<std::string, 3> ratioShown;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    ratioShown[axis] = narrow(options.typeValues ? options.ratioTexts[axis] : defaultRatioText);
  }
  const reference::Parameters parameters = reference::convertTexts(
      narrow(vertexText), ratioShown[0], ratioShown[1], ratioShown[2], model.referenceLength);
  const auto first = static_cast<std::uint32_t>(outcome.secondBefore);
  const auto last = static_cast<std::uint32_t>(outcome.secondAfter);
  bool rangesKnown = true;
  for (std::int32_t range : parameters.ranges) {
    // Outside the window a plug-in may use the range as it is; which one it used is not known.
    rangesKnown = rangesKnown && range >= reference::smallestRange && range <= reference::largestRange;
  }
  if (!rangesKnown) {
    seedText = L"between " + std::to_wstring(first) + L" and " + std::to_wstring(last) +
               L" (not checked: a step range lies outside " + std::to_wstring(reference::smallestRange) +
               L" to " + std::to_wstring(reference::largestRange) + L")";
  } else {
    std::vector<reference::Position> steps;
    for (const ModelPosition& p : path) steps.push_back({p.x, p.y, p.z});
    const std::vector<std::uint32_t> seeds = reference::seedsMatchingPath(steps, parameters.ranges, first, last);
    if (seeds.empty()) {
      return fail(L"the path matches no clock second from " + std::to_wstring(first) + L" to " +
                  std::to_wstring(last) + L" with step ranges " + std::to_wstring(parameters.ranges[0]) + L", " +
                  std::to_wstring(parameters.ranges[1]) + L", " + std::to_wstring(parameters.ranges[2]));
    }
    seedText = std::to_wstring(seeds.front()) + L" (" + utcText(seeds.front()) + L")";
    if (seeds.size() > 1) {
      seedText += L" or a later one up to " + std::to_wstring(seeds.back()) +
                  L" (this path does not tell them apart)";
    }
  }
  std::printf("added %d %s and %d %s; bounding box %s; seeded by clock second %s\n", added,
              added == 1 ? "vertex" : "vertices", edgesAdded, edgesAdded == 1 ? "edge" : "edges",
              narrow(describeBounds(model.bounds())).c_str(), narrow(seedText).c_str());
  std::fflush(stdout);
  return 0;
}
