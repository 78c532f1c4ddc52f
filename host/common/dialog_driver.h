// Plays the user's part in a plug-in's modal dialog while the host's thread is inside the call.
//
// It finds the dialog among the host thread's windows by its title (or takes any window the call
// shows, for a plug-in whose dialog it does not know), follows the keyboard focus,
// and acts the way a person at the keyboard does: keys go to the focused control through the
// dialog's own message loop, and after every key it looks at what the dialog shows before the
// next one. It runs on a thread of its own and reads nothing of the plug-in but the screen.
//
// Every key is followed by a marker message to a window of the host's thread; once the marker
// has been handled, so has every key before it, so no step depends on how fast either thread
// runs, and keys go to the field being typed, never to whatever happens to have the focus. The
// display may still take the dialog's activation away and give it back on its own (under Wine a
// late focus event from the X server does), and the dialog then selects the focused field's
// whole text again, which the next key would replace: while a field is typed, the host's thread
// notes the field's text and selection between the characters, each character's effect is
// checked against them, and a field whose text changed under the keys is typed again.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/common/window_base.h"
#include "resources/resource_ids.h"

// The parameter dialog's four fields in their tab order.
inline constexpr std::array<int, 4> parameterFieldIds = {
    VAGREL_EDIT_VERTEX_TOTAL, VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y, VAGREL_EDIT_RATIO_Z};
inline constexpr wchar_t parameterDialogTitle[] = L"Make Random Path";

// What typing into a field came to.
struct Typed {
  std::string shown;    // the field's text afterwards
  std::string refused;  // the typed characters the field did not take, in order
};

class DialogDriver;

// The open dialog as the user sees it, and what the user does to it. Used on the driver's thread
// while the dialog is open; a step that cannot be done throws, which ends the user's part: the
// driver then cancels the dialog and reports why.
class DialogUser {
 public:
  HWND dialog() const { return dialog_; }
  HWND owner() const;
  std::wstring title() const;
  // The control id of the control with the keyboard focus; 0 when it is none of the dialog's.
  int focusedId() const;
  std::string text(int id) const;
  std::array<std::string, 4> parameterTexts() const;

  // Gives up unless the focus is (or, within the driver's patience, comes to be) on control `id`.
  void expectFocus(int id) const;
  // Selects the focused field's whole text and types `text` over it; with `thenTab`, Tab moves
  // the focus on to the next control in the same go.
  Typed typeOver(const std::string& text, bool thenTab = false) const;
  // Presses and releases a key on the focused control and waits until the dialog has handled it.
  void press(UINT virtualKey) const;
  // Clicks a push button.
  void click(int id) const;
  // Asks the dialog window to close, as its close box or Alt+F4 does.
  void requestClose() const;
  // Runs `work` on the host's thread, from within the dialog's message loop, and waits for it.
  void onHostThread(const std::function<void()>& work) const;
  // Ends the user's part with a reason.
  [[noreturn]] void giveUp(const std::string& why) const;

 private:
  friend class DialogDriver;
  DialogUser(DialogDriver& driver, HWND dialog) : driver_(driver), dialog_(dialog) {}
  struct Posted {
    HWND target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  bool typeOnce(HWND field, const std::string& text, bool thenTab, Typed& typed) const;
  // Posts the messages, then waits until the dialog's message loop has handled them (or the
  // dialog has closed).
  void postAndSettle(const std::vector<Posted>& messages) const;

  DialogDriver& driver_;
  HWND dialog_;
};

// What the user does once a window of the call is open; the steps it takes may throw (giveUp).
using DialogScript = std::function<void(DialogUser&)>;

// The visible top-level windows of `thread`; with a title, only its dialogs of that title.
std::vector<HWND> visibleThreadWindows(DWORD thread, const std::wstring& dialogTitle = {});
std::wstring windowTitle(HWND window);

// How the user's part in one call went: a part of the call's result (plugin_call.h).
struct DialogRun {
  bool dialogSeen = false;
  std::vector<std::string> titles;            // of each window the call showed, in order
  std::chrono::microseconds untilVisible{0};  // from the start of the call to the dialog on screen
  std::chrono::microseconds untilClosed{0};   // ... to the dialog gone after the user's part
  int retypedFields = 0;  // fields typed again after the display moved the focus
  std::string error;      // empty when the user's part ran to its end
};

// Its window only receives messages: the markers and the work it sends the host's thread.
class DialogDriver : private WindowBase<DialogDriver> {
 public:
  // Made on the host's thread, which is the thread whose dialogs it drives. `patience` bounds
  // every wait: for the dialog to appear, for a key to be handled, for the dialog to close.
  // With an empty title it answers every window the call shows, one after the other, and a
  // call that shows none is no error. A window that an answer opens over another (a message
  // box over its dialog) is answered first; a window that is still open once the windows its
  // answer opened are answered did not take the answer, and is cancelled.
  explicit DialogDriver(std::wstring title = parameterDialogTitle,
                        std::chrono::milliseconds patience = std::chrono::seconds(15));
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Runs `call` on this thread. Meanwhile, once a dialog with the title (or any new window) is
  // visible among this thread's windows, `user` plays the user on the driver's thread; when
  // `user` returns the dialog must close within the driver's patience, or it is cancelled and
  // that is the error. Without `user` no dialog is expected: one that appears is recorded and
  // cancelled.
  DialogRun drive(const std::function<void()>& call, const DialogScript& user);

 private:
  friend class DialogUser;
  friend class WindowBase<DialogDriver>;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void onMarker(std::uint32_t marker);
  void onNoteField();
  static DWORD WINAPI serve(void* self);
  void run();
  bool answerOneWindow();  // false when no window came, or the user's part ended in an error
  // A window of the call to answer: a new one first; without `newOnly`, else one answered
  // before that is still open.
  HWND findDialog(bool newOnly = false) const;
  bool settle(HWND dialog) const;  // false when the dialog went away or the call returned first
  bool callReturned() const { return callReturned_.load(); }

  std::wstring title_;
  std::vector<HWND> hostWindows_;   // visible before the call: not the call's
  std::vector<HWND> answered_;      // the call's windows answered so far
  std::vector<std::string> shown_;  // ... as the error names them: its title and message
  std::chrono::milliseconds patience_;
  DWORD hostThread_;
  HANDLE markerHandled_ = nullptr;
  std::atomic<std::uint32_t> markerSent_{0};
  std::atomic<std::uint32_t> markerSeen_{0};
  std::atomic<bool> callReturned_{false};
  // The field being typed into, and what it showed at each note among the keys; written on the
  // host's thread while the driver waits for the keys to be handled.
  struct FieldState {
    std::wstring text;
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0;
  };
  std::atomic<HWND> watchedField_{nullptr};
  std::vector<FieldState> fieldStates_;

  // The host's thread arms a run and waits for it to be done; the events order everything
  // the two threads share.
  HANDLE workArmed_ = nullptr;
  HANDLE runDone_ = nullptr;
  std::atomic<bool> quit_{false};
  const DialogScript* user_ = nullptr;
  std::chrono::steady_clock::time_point callStart_;
  DialogRun result_;
  HANDLE thread_ = nullptr;
};
