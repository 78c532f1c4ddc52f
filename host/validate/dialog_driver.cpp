/*
 * A worker thread plays a plan of user actions into the plug-in's dialog while another thread is
 * inside the call that opens it. arm hands the worker a plan and wakes it. The worker polls the
 * host thread's top-level windows for the visible dialog, waits for the focus to reach field 101,
 * and records the starting texts. It then posts each step to whichever control has the focus.
 * finish, called once the call has returned, raises callReturned_ so that every wait loop gives
 * up, then waits for done_. A failure is written to DriverReport::error, and the dialog is
 * cancelled where it is still open.
 */
#include "dialog_driver.h"

#include <chrono>

// These are the four edit controls in report order; 101 is the field the focus must start in.
const int fieldIds[4] = {101, 110, 111, 112};

namespace {

using Clock = std::chrono::steady_clock;
// The same limit applies to waiting for the dialog to appear and to waiting for it to close after
// the last step.
constexpr auto dialogWait = std::chrono::seconds(15);
constexpr auto focusWait = std::chrono::seconds(10);

// Builds the lParam of a keystroke: a repeat count of 1 and the scan code at bit 16. For a
// release, bits 30 and 31 are also set, marking the key as previously down and now going up, as a
// real key-up has them.
LPARAM keyData(UINT virtualKey, bool release) {
  const UINT scanCode = MapVirtualKeyA(virtualKey, 0 /* MAPVK_VK_TO_VSC */);
  LPARAM data = 1 | static_cast<LPARAM>(scanCode << 16);
  if (release) data |= static_cast<LPARAM>(0xC0000000U);
  return data;
}

// Carries the match out of the EnumThreadWindows callback through its LPARAM.
struct Search {
  HWND found = nullptr;
};

// Matches by title and by the system's dialog class, reading both into fixed buffers. Returning
// FALSE stops the enumeration at the first match.
BOOL CALLBACK matchDialog(HWND window, LPARAM parameter) {
  wchar_t title[64] = {};
  wchar_t className[16] = {};
  // InternalGetWindowText sends no message, so a busy host thread cannot block the search.
  InternalGetWindowText(window, title, 64);
  GetClassNameW(window, className, 16);
  if (std::wstring(title) == L"Make Random Path" && std::wstring(className) == L"#32770") {
    reinterpret_cast<Search*>(parameter)->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace steps {
// Each factory fills only the field its kind uses and leaves the others empty.
DriverStep typeField(std::string text) { return {DriverStep::Kind::typeField, std::move(text), 0, {}}; }
DriverStep key(UINT virtualKey) { return {DriverStep::Kind::key, {}, virtualKey, {}}; }
DriverStep readTexts() { return {DriverStep::Kind::readTexts, {}, 0, {}}; }
DriverStep closeRequest() { return {DriverStep::Kind::closeRequest, {}, 0, {}}; }
DriverStep action(std::function<std::string(HWND)> run) {
  return {DriverStep::Kind::action, {}, 0, std::move(run)};
}
// Each typed field ends with its own Tab, so after the fourth the focus has moved on. For example,
// inField false gives 6 steps (four typeField, readTexts, Return), and inField true gives 8, with
// the two extra Tabs placed before Return.
std::vector<DriverStep> typeAndConfirm(const std::array<std::string, 4>& texts, bool inField) {
  std::vector<DriverStep> plan;
  for (const std::string& text : texts) plan.push_back(typeField(text));
  plan.push_back(readTexts());
  if (inField) {
    plan.push_back(key(VK_TAB));
    plan.push_back(key(VK_TAB));
  }
  plan.push_back(key(VK_RETURN));
  return plan;
}
}  // namespace steps

// thread_ is declared last, so the mutex, the condition variable and the flags exist before run
// starts using them.
DialogDriver::DialogDriver(DWORD hostThreadId)
    : hostThreadId_(hostThreadId), thread_([this] { run(); }) {}

// quit_ is set under the lock so a waiting run cannot miss it. join still waits for a drive
// already under way to reach one of its deadlines or its end.
DialogDriver::~DialogDriver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// Resets the report and callReturned_ so the same driver can serve the next call. Clearing done_
// makes finish wait for this plan. An empty plan means watch only.
void DialogDriver::arm(std::vector<DriverStep> plan) {
  std::lock_guard<std::mutex> lock(mutex_);
  plan_ = std::move(plan);
  report_ = DriverReport{};
  callReturned_ = false;
  armed_ = true;
  done_ = false;
  wake_.notify_all();
}

// callReturned_ is atomic and is set before the lock is taken, so drive's polling loops see it at
// once and stop waiting. If done_ is not reached within 30 seconds, the report comes back with an
// error.
DriverReport DialogDriver::finish() {
  callReturned_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
    report_.error = "the dialog driver did not finish";
  }
  return report_;
}

// armed_ is cleared under the lock, so one arm leads to exactly one drive. quit_ is checked first
// and wins even over a pending plan. done_ is set after drive returns, and the notification wakes
// finish.
void DialogDriver::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return armed_ || quit_; });
      if (quit_) return;
      armed_ = false;
    }
    drive();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
  }
}

// Only the host thread's windows are searched. The result is the first match, or null when there
// is none.
HWND DialogDriver::findDialog() const {
  Search search;
  EnumThreadWindows(hostThreadId_, matchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads another thread's focus without sending it a message. The result is null when the call
// fails or nothing has the focus.
HWND DialogDriver::focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(hostThreadId_, &info)) return nullptr;
  return info.hwndFocus;
}

// Polls every millisecond for up to 10 seconds. A null focus does not count as a change.
bool DialogDriver::waitForFocusChange(HWND from) const {
  const auto deadline = Clock::now() + focusWait;
  while (Clock::now() < deadline) {
    const HWND now = focus();
    if (now != nullptr && now != from) return true;
    Sleep(1);
  }
  return false;
}

// The timeout and SMTO_ABORTIFHUNG keep a hung host thread from blocking the driver; on failure
// the buffer stays zeroed and the text comes back empty. At most 63 characters are read.
std::string DialogDriver::readField(HWND dialog, int id) const {
  char text[64] = {};
  DWORD_PTR copied = 0;
  const HWND field = GetDlgItem(dialog, id);
  if (field == nullptr) return "<no control " + std::to_string(id) + ">";
  SendMessageTimeoutA(field, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return text;
}

void DialogDriver::drive() {
  DriverReport& report = report_;
  HWND dialog = nullptr;
  const auto deadline = Clock::now() + dialogWait;
  // The loop also ends early once the call has returned, the case of a call that opened no dialog.
  while (Clock::now() < deadline && !callReturned_) {
    dialog = findDialog();
    if (dialog != nullptr && IsWindowVisible(dialog)) break;
    dialog = nullptr;
    Sleep(1);
  }
  if (dialog == nullptr) {
    // Finding no dialog is an error only when a plan expected one and the call was still running.
    if (!callReturned_ && !plan_.empty()) report.error = "no dialog appeared";
    return;
  }
  report.dialogSeen = true;
  report.owner = GetWindow(dialog, GW_OWNER);
  const HWND vertexField = GetDlgItem(dialog, fieldIds[0]);
  const auto focusDeadline = Clock::now() + focusWait;
  while (Clock::now() < focusDeadline && !callReturned_ && focus() != vertexField) Sleep(1);
  // The null check is needed because focus() may also be null, and a null matching a null would
  // otherwise pass.
  report.focusStartedInVertexField = focus() == vertexField && vertexField != nullptr;
  for (int i = 0; i < 4; ++i) report.initialTexts[static_cast<std::size_t>(i)] = readField(dialog, fieldIds[i]);
  if (plan_.empty()) {
    // Only watching: a dialog that should not have opened is recorded and cancelled.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (!report.focusStartedInVertexField) {
    report.error = "the focus did not start in field 101";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }

  // The target is read afresh for each step, because the previous Tab moved the focus.
  for (const DriverStep& step : plan_) {
    if (callReturned_ || !IsWindow(dialog)) {
      report.error = "the dialog closed before the driver was done";
      return;
    }
    const HWND target = focus();
    switch (step.kind) {
      case DriverStep::Kind::typeField:
        // The dialog selects a field's whole text when the focus arrives: Backspace empties it.
        PostMessageA(target, WM_CHAR, VK_BACK, 1);
        for (char c : step.text) {
          // The cast through unsigned char keeps bytes above 127 from being sign-extended into a
          // huge character code.
          PostMessageA(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
        }
        PostMessageA(target, WM_KEYDOWN, VK_TAB, keyData(VK_TAB, false));
        PostMessageA(target, WM_KEYUP, VK_TAB, keyData(VK_TAB, true));
        // Messages posted to one thread arrive in order: once the focus has moved on, every
        // character before the Tab has been handled.
        if (!waitForFocusChange(target)) {
          report.error = "Tab did not move the focus";
          return;
        }
        break;
      case DriverStep::Kind::key:
        // Only Tab waits for the focus to move; Enter or Escape may close the dialog instead.
        PostMessageA(target, WM_KEYDOWN, step.key, keyData(step.key, false));
        PostMessageA(target, WM_KEYUP, step.key, keyData(step.key, true));
        if (step.key == VK_TAB && !waitForFocusChange(target)) {
          report.error = "Tab did not move the focus";
          return;
        }
        break;
      case DriverStep::Kind::readTexts:
        for (int i = 0; i < 4; ++i) report.texts[static_cast<std::size_t>(i)] = readField(dialog, fieldIds[i]);
        report.textsRead = true;
        break;
      case DriverStep::Kind::closeRequest:
        // Asks the dialog to close as its title-bar close button would.
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case DriverStep::Kind::action: {
        // The action runs on the driver thread and gets the dialog handle; a non-empty result
        // stops the plan.
        std::string error = step.action(dialog);
        if (!error.empty()) {
          report.error = error;
          PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        break;
      }
    }
  }
  // The last key should have ended the dialog; one that stays open would hold the call forever.
  const auto closeDeadline = Clock::now() + dialogWait;
  while (Clock::now() < closeDeadline && !callReturned_ && IsWindow(dialog)) Sleep(1);
  // A dialog still open after the wait is cancelled so that the call can return.
  if (!callReturned_ && IsWindow(dialog)) {
    report.error = "the dialog stayed open after the last key";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}
