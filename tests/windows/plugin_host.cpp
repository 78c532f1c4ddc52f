/*
 * Runs the library's `_Xmodeler` export in a test process the way a user would meet it. PluginHost
 * makes a host window and loads the library. It copies the model's host record and swaps each
 * function for a probe that logs the cursor shown before forwarding. callWithWindow hands the call
 * to driveDialog, whose thread timer is dispatched by the dialog's modal loop to onTick, which
 * finds the dialog by title and plays one scripted step per tick through DialogSession's posted
 * keys and clicks. expectedPath and matchingSeed recompute the path so a test can find the seed
 * behind the appended vertices.
 */
#include "plugin_host.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

// Calls a three-argument function and records the stack pointer just before the call (after
// the arguments were pushed) and just after its return; then removes the arguments itself,
// so a callee that cleaned them up cannot upset this frame.
extern "C" std::uint32_t callEntryMeasuringStack(void* entry, HWND window, std::int32_t ignored,
                                                 HostInterface* host, std::uint32_t* before,
                                                 std::uint32_t* after);
// In the cdecl frame, entry sits at 8(%ebp) and window, ignored, host, before and after sit at 12
// to 28; the three arguments are pushed last to first. %esi and %edi are saved for the caller and
// hold the stack pointer before and after the call. Resetting %esp from %esi and adding 12 drops
// the arguments whether or not the callee popped them, and the callee's %eax is returned
// untouched.
asm(R"(
    .text
    .globl _callEntryMeasuringStack
_callEntryMeasuringStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    movl %esp, %esi
    call *8(%ebp)
    movl %esp, %edi
    movl 24(%ebp), %ecx
    movl %esi, (%ecx)
    movl 28(%ebp), %ecx
    movl %edi, (%ecx)
    movl %esi, %esp
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

namespace {

// A fault inside the library must end the test run with a message, not a debugger.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  ExitProcess(3);
}
// Installed during static initialization, before any test runs; the previous filter is not used.
[[maybe_unused]] const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter =
    SetUnhandledExceptionFilter(reportCrash);

// Under Wine on a virtual display without a window manager, every closing top-level window
// waits two seconds for the manager's answer. The test programs (and only they) ask Wine to
// leave their windows unmanaged; this runs before the first window makes Wine read it.
bool keepWindowsUnmanagedUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, length);
  program = program.substr(program.find_last_of("\\/") + 1);
  const std::string key = "Software\\Wine\\AppDefaults\\" + program + "\\X11 Driver";
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // Two bytes: "N" and the terminating null that REG_SZ data includes.
  const LONG written = RegSetValueExA(handle, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(handle);
  return written == ERROR_SUCCESS;
}
[[maybe_unused]] const bool windowsUnmanaged = keepWindowsUnmanagedUnderWine();

// At 20 ms a tick, 50 idle ticks give about one second after the last step before the dialog is
// closed.
constexpr UINT tickMilliseconds = 20;
constexpr ULONGLONG closeAfterMilliseconds = 15000;  // a stuck dialog is closed ...
constexpr ULONGLONG abandonAfterMilliseconds = 40000;  // ... and a stuck call ends the run
constexpr int idleTicksAfterLastStep = 50;

// The state of one driveDialog call, read by onTick through activeRun; seen holds each distinct
// dialog handle and inStep marks a step in progress.
struct ActiveRun {
  const DialogScript* script;
  HWND hostWindow;
  DriveOutcome* outcome;
  ULONGLONG start;
  std::vector<HWND> seen;
  int idleTicks = 0;
  bool inStep = false;
};
// A timer callback gets no user argument, so onTick reaches its run through this pointer;
// driveDialog saves and restores it, so a nested run unwinds to the outer one.
ActiveRun* activeRun = nullptr;

struct DialogSearch {
  const std::string* title;
  std::vector<HWND> found;
};

// Every top-level window of this thread is compared by its title; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK collectDialog(HWND window, LPARAM searchAddress) {
  auto& search = *reinterpret_cast<DialogSearch*>(searchAddress);
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  if (*search.title == text) search.found.push_back(window);
  return TRUE;
}

std::vector<HWND> openDialogs(const std::string& title) {
  DialogSearch search{&title, {}};
  EnumThreadWindows(GetCurrentThreadId(), collectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void closeAll(const std::vector<HWND>& dialogs) {
  for (HWND dialog : dialogs) PostMessageA(dialog, WM_CLOSE, 0, 0);
}

// Each tick first records new dialogs and checks the time limits, the 40-second one first since
// any time past it is past both. Then, with no step running and a visible dialog open, it closes
// an unexpected dialog, runs the next step once the dialog holds the focus, or counts idle ticks
// after the last step.
void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
  if (activeRun == nullptr) return;
  ActiveRun& run = *activeRun;
  const std::vector<HWND> dialogs = openDialogs(run.script->title);
  for (HWND dialog : dialogs) {
    bool known = false;
    for (HWND seen : run.seen) known = known || seen == dialog;
    if (!known) run.seen.push_back(dialog);
  }
  run.outcome->dialogsSeen = static_cast<int>(run.seen.size());

  const ULONGLONG elapsed = GetTickCount64() - run.start;
  if (elapsed > abandonAfterMilliseconds) {
    std::fprintf(stderr, "the call did not return: giving up\n");
    std::fflush(stderr);
    ExitProcess(4);
  }
  if (elapsed > closeAfterMilliseconds) {
    run.outcome->timedOut = true;
    closeAll(dialogs);
    return;
  }
  // A step may run a message loop of its own (a nested call); it gets no ticks meanwhile.
  if (run.inStep || dialogs.empty()) return;
  HWND dialog = dialogs.front();
  if (!IsWindowVisible(dialog)) return;
  if (!run.script->expectDialog) {
    closeAll(dialogs);
    return;
  }
  if (run.outcome->stepsRun < run.script->steps.size()) {
    // A user acts on a dialog that has the keyboard focus; the display may still be
    // settling which window that is.
    HWND focus = GetFocus();
    if (focus != dialog && !IsChild(dialog, focus)) {
      ++run.outcome->ticksWithoutFocus;
      return;
    }
    DialogSession session(dialog, run.hostWindow);
    run.inStep = true;
    run.script->steps[run.outcome->stepsRun++](session);
    run.inStep = false;
    return;
  }
  // Every step has run and its messages were handled, yet the dialog is still open.
  if (++run.idleTicks > idleTicksAfterLastStep) {
    run.outcome->timedOut = true;
    closeAll(dialogs);
  }
}

void postKey(HWND target, UINT virtualKey) {
  const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  // The key-down lParam carries a repeat count of 1 in bits 0 to 15 and the scan code from bit 16;
  // the key-up adds bit 30 (key was down) and bit 31 (key released), as WM_KEYUP expects.
  const LPARAM down = 1 | static_cast<LPARAM>(scanCode << 16);
  PostMessageA(target, WM_KEYDOWN, virtualKey, down);
  PostMessageA(target, WM_KEYUP, virtualKey, down | (LPARAM{1} << 30) | static_cast<LPARAM>(1u << 31));
}

// The host's window procedure: its identity is what the tests compare after each call.
LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* hostWindowClass() {
  // If RegisterClassA fails the initializer throws, so the static stays uninitialized and the next
  // call tries again.
  static const char* const name = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostWindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = nullptr;  // the window never sets a cursor of its own
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "VagrelTestHost";
    if (RegisterClassA(&windowClass) == 0) throw std::runtime_error("RegisterClassA failed");
    return "VagrelTestHost";
  }();
  return name;
}

// The probes take no context, so they reach the host through this pointer, which the newest
// PluginHost sets and any destroyed one clears.
PluginHost* probedHost = nullptr;

// Logs the cursor shown at that moment, then forwards to the model's own function, as the four
// probes below do.
void VAGREL_CALL probeReserveVertices(std::int32_t total) {
  probedHost->cursorsDuringHostCalls.push_back(GetCursor());
  probedHost->model.record.reserveVertices(total);
}
void VAGREL_CALL probeAppendVertex() {
  probedHost->cursorsDuringHostCalls.push_back(GetCursor());
  probedHost->model.record.appendVertex();
}
void VAGREL_CALL probeReserveEdges(std::int32_t total) {
  probedHost->cursorsDuringHostCalls.push_back(GetCursor());
  probedHost->model.record.reserveEdges(total);
}
void VAGREL_CALL probeAppendEdge(std::int32_t first, std::int32_t second) {
  probedHost->cursorsDuringHostCalls.push_back(GetCursor());
  probedHost->model.record.appendEdge(first, second);
}
void VAGREL_CALL probeNotifyModelChanged() {
  probedHost->cursorsDuringHostCalls.push_back(GetCursor());
  probedHost->model.record.notifyModelChanged();
}

// Lets the display's answers to new and closed windows arrive before a call starts, so that
// none of them moves the focus while the dialog runs.
void settleWindows() {
  const ULONGLONG until = GetTickCount64() + 200;
  MSG message;
  while (GetTickCount64() < until) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

}  // namespace

std::string DialogSession::title() const {
  char text[128] = {};
  GetWindowTextA(dialog_, text, sizeof text);
  return text;
}

std::string DialogSession::fieldText(int id) const {
  char text[128] = {};
  GetDlgItemTextA(dialog_, id, text, sizeof text);
  return text;
}

int DialogSession::focusedId() const {
  HWND focus = GetFocus();
  // The dialog itself holding the focus also gives 0, as IsChild is false for the window itself.
  return focus != nullptr && IsChild(dialog_, focus) ? GetDlgCtrlID(focus) : 0;
}

HWND DialogSession::owner() const { return GetWindow(dialog_, GW_OWNER); }

void DialogSession::pressKey(UINT virtualKey) const { postKey(GetFocus(), virtualKey); }

void DialogSession::type(const std::string& characters) const {
  HWND focus = GetFocus();
  // The unsigned char cast keeps bytes above 0x7F from sign-extending into WPARAM; every character
  // goes to the control focused when type was called.
  for (char c : characters) PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void DialogSession::clearFocusedField() const {
  pressKey(VK_END);
  HWND focus = GetFocus();
  // Removes at most 20 characters, from the end backwards.
  for (int i = 0; i < 20; ++i) PostMessageA(focus, WM_CHAR, VK_BACK, 1);
}

void DialogSession::clickButton(int id) const {
  PostMessageA(GetDlgItem(dialog_, id), BM_CLICK, 0, 0);
}

void DialogSession::requestClose() const { PostMessageA(dialog_, WM_CLOSE, 0, 0); }

PluginHost::PluginHost(const char* libraryName) {
  // The model's record is copied first so the probes still reach its original functions; then the
  // copy's five entries are redirected.
  record = model.record;
  record.reserveVertices = probeReserveVertices;
  record.appendVertex = probeAppendVertex;
  record.reserveEdges = probeReserveEdges;
  record.appendEdge = probeAppendEdge;
  record.notifyModelChanged = probeNotifyModelChanged;
  model.moveOnAppend = true;
  model.referenceLength = 1000.0;
  probedHost = this;

  window_ = CreateWindowExA(0, hostWindowClass(), "Vagrel test host", WS_OVERLAPPEDWINDOW,
                            200, 150, 480, 360, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("the host window could not be made");
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  settleWindows();

  library_ = LoadLibraryA(libraryName);
  if (library_ == nullptr) throw std::runtime_error(std::string("cannot load ") + libraryName);
  entry_ = reinterpret_cast<void*>(GetProcAddress(library_, "_Xmodeler"));
  if (entry_ == nullptr) throw std::runtime_error("no export _Xmodeler");
}

PluginHost::~PluginHost() {
  if (library_ != nullptr) FreeLibrary(library_);
  if (window_ != nullptr) DestroyWindow(window_);
  probedHost = nullptr;
}

WNDPROC PluginHost::ownWindowProcedure() const { return hostWindowProcedure; }

int openDialogCount(const std::string& title) {
  return static_cast<int>(openDialogs(title).size());
}

DriveOutcome driveDialog(const DialogScript& script, HWND owner, const std::function<void()>& call) {
  DriveOutcome outcome;
  // outer keeps any run already active, so a nested driveDialog puts it back when it ends.
  ActiveRun run{&script, owner, &outcome, GetTickCount64(), {}};
  ActiveRun* const outer = activeRun;
  activeRun = &run;
  // The pointer stays away from every window, so no window sets a cursor under it.
  SetCursorPos(0, 0);
  // Without a window, WM_TIMER goes to this thread's queue and is dispatched by whatever loop
  // runs, including the modal loop of a dialog the call opens.
  const UINT_PTR timer = SetTimer(nullptr, 0, tickMilliseconds, onTick);
  // If the call never returns, onTick first closes the dialog and later ends the process.
  call();
  KillTimer(nullptr, timer);
  activeRun = outer;
  return outcome;
}

CallOutcome PluginHost::call(const DialogScript& script, HostInterface* host, std::int32_t ignored) {
  return callWithWindow(window_, script, host != nullptr ? host : &record, ignored);
}

CallOutcome PluginHost::callWithWindow(HWND window, const DialogScript& script, HostInterface* host,
                                       std::int32_t ignored) {
  CallOutcome outcome;
  cursorsDuringHostCalls.clear();
  const DriveOutcome driven = driveDialog(script, window, [&] {
    // The seconds around the call bound the seeds that matchingSeed later tries.
    outcome.secondsBefore = static_cast<std::uint32_t>(std::time(nullptr));
    outcome.fullReturnValue = callEntryMeasuringStack(entry_, window, ignored, host,
                                                      &outcome.stackBefore, &outcome.stackAfter);
    outcome.secondsAfter = static_cast<std::uint32_t>(std::time(nullptr));
  });
  static_cast<DriveOutcome&>(outcome) = driven;
  // Only the low byte counts, as a bool returned in AL leaves the rest of EAX unspecified.
  outcome.result = (outcome.fullReturnValue & 0xFF) != 0;
  return outcome;
}

ModelSnapshot PluginHost::snapshot() const {
  return {model.vertexCount, model.edgeCount, model.calls.size()};
}

GuardedRecord::GuardedRecord() {
  // One committed page with no access: any read or write raises an access violation, which
  // reportCrash turns into exit code 3.
  pages_ = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  if (pages_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
  record_ = static_cast<HostInterface*>(pages_);
}

GuardedRecord::~GuardedRecord() { VirtualFree(pages_, 0, MEM_RELEASE); }

// Each draw takes bits 32 to 62 of the 64-bit state. Each vertex after the cursor adds draw % (2r)
// - r on axes 0, 1, 2 in turn, which for r = 100 lies from -100 to 99. An axis with range 0 uses
// no draw, and a vertexTotal of 1 or less yields the cursor alone.
std::vector<Position> expectedPath(Position cursor, std::int32_t vertexTotal,
                                   std::array<std::int32_t, 3> ranges, std::uint32_t seed) {
  std::uint64_t state = seed;
  auto draw = [&state] {
    state = state * 0x0000015A00004E35ULL + 1;
    return static_cast<std::int64_t>((state >> 32) & 0x7FFFFFFF);
  };
  std::vector<Position> path{cursor};
  for (std::int32_t i = 1; i < vertexTotal; ++i) {
    Position next = path.back();
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::int64_t r = ranges[axis];
      if (r == 0) continue;
      next[axis] = static_cast<std::int32_t>(next[axis] + draw() % (2 * r) - r);
    }
    path.push_back(next);
  }
  return path;
}

std::int64_t matchingSeed(const std::vector<Position>& path, Position cursor,
                          std::int32_t vertexTotal, std::array<std::int32_t, 3> ranges,
                          std::uint32_t first, std::uint32_t last) {
  // The 64-bit counter lets last be the largest 32-bit value without wrapping forever; the
  // earliest match wins, and a first greater than last gives -1 at once.
  for (std::uint64_t seed = first; seed <= last; ++seed) {
    if (expectedPath(cursor, vertexTotal, ranges, static_cast<std::uint32_t>(seed)) == path) {
      return static_cast<std::int64_t>(seed);
    }
  }
  return -1;
}
