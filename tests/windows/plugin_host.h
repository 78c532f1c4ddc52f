// A 32-bit host of our own for the built library: a real top-level window, a HostInterface over
// its own arrays (moved on every append, through RecordingHost), the library loaded with
// LoadLibrary and `_Xmodeler` called through GetProcAddress. The dialog is driven the way a
// user drives it: keys and characters posted to the focused control from a timer on the
// calling thread, so the dialog's own message loop handles them.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

// The dialog's title, as a user identifies it.
inline constexpr char dialogTitle[] = "Make Random Path";
#include "recording_host.h"

// What a user sees and does while the dialog is open.
class DialogSession {
 public:
  DialogSession(HWND dialog, HWND hostWindow) : dialog_(dialog), hostWindow_(hostWindow) {}
  HWND dialog() const { return dialog_; }
  HWND hostWindow() const { return hostWindow_; }

  std::string title() const;
  std::string fieldText(int id) const;
  int focusedId() const;  // the control id of the focused control, 0 if none of the dialog's
  HWND owner() const;

  // Keys go to the focused control and through the dialog's message loop.
  void pressKey(UINT virtualKey) const;
  void type(const std::string& characters) const;
  void clearFocusedField() const;  // End, then Backspace until empty
  void clickButton(int id) const;
  void requestClose() const;

 private:
  HWND dialog_;
  HWND hostWindow_;
};

// Steps run one per timer tick once the dialog is open; messages posted by a step are handled
// before the next tick. A run that overstays closes the dialog and fails rather than hang.
struct DialogScript {
  using Step = std::function<void(DialogSession&)>;
  std::vector<Step> steps;
  // When false the call must not open the dialog; any dialog seen is closed and reported.
  bool expectDialog = true;
  std::string title = "Make Random Path";
};

struct DriveOutcome {
  int dialogsSeen = 0;
  std::size_t stepsRun = 0;
  bool timedOut = false;
  int ticksWithoutFocus = 0;  // ticks on which the open dialog did not have the focus
};

// Runs `call` on this thread while `script` drives the dialog titled `script.title` that the
// call opens on this thread; `owner` is what DialogSession reports as the host's window.
DriveOutcome driveDialog(const DialogScript& script, HWND owner, const std::function<void()>& call);

struct CallOutcome : DriveOutcome {
  bool result = false;
  std::uint32_t fullReturnValue = 0;
  std::uint32_t stackBefore = 0;  // the caller's stack pointer just before the call
  std::uint32_t stackAfter = 0;   // ... and just after it returned
  std::uint32_t secondsBefore = 0;
  std::uint32_t secondsAfter = 0;
};

struct ModelSnapshot {
  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  std::size_t calls = 0;
  bool operator==(const ModelSnapshot&) const = default;
};

class PluginHost {
 public:
  explicit PluginHost(const char* libraryName = "vagrel.dll");
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  HMODULE library() const { return library_; }
  HWND window() const { return window_; }
  WNDPROC ownWindowProcedure() const;

  // Calls `_Xmodeler(window, ignored, host)` through a thunk that records the stack pointer,
  // while `script` drives the dialog. `host` defaults to this host's record.
  CallOutcome call(const DialogScript& script, HostInterface* host = nullptr,
                   std::int32_t ignored = 0);
  // The same, with a different window handle (for a window the host made elsewhere).
  CallOutcome callWithWindow(HWND window, const DialogScript& script, HostInterface* host,
                             std::int32_t ignored = 0);

  ModelSnapshot snapshot() const;

  RecordingHost model;
  HostInterface record{};                // this host's record: the model's, with cursor probes
  std::vector<HCURSOR> cursorsDuringHostCalls;  // the cursor shown at each host function call

 private:
  HMODULE library_ = nullptr;
  void* entry_ = nullptr;
  HWND window_ = nullptr;
};

// A record in memory that may not be read or written: any touch ends the process.
class GuardedRecord {
 public:
  GuardedRecord();
  ~GuardedRecord();
  GuardedRecord(const GuardedRecord&) = delete;
  GuardedRecord& operator=(const GuardedRecord&) = delete;
  HostInterface* get() const { return record_; }

 private:
  void* pages_ = nullptr;
  HostInterface* record_ = nullptr;
};

inline constexpr std::array<int, 4> fieldIds = {101, 110, 111, 112};

// The number of dialogs titled `title` open on this thread.
int openDialogCount(const std::string& title);

// The path an independent computation expects: the first vertex at the cursor, then one step
// per vertex with offsets (draw rem 2r) - r from a 64-bit LCG seeded with `seed`.
std::vector<Position> expectedPath(Position cursor, std::int32_t vertexTotal,
                                   std::array<std::int32_t, 3> ranges, std::uint32_t seed);

// The seed within [first, last] whose expected path is `path`, or -1.
std::int64_t matchingSeed(const std::vector<Position>& path, Position cursor,
                          std::int32_t vertexTotal, std::array<std::int32_t, 3> ranges,
                          std::uint32_t first, std::uint32_t last);
