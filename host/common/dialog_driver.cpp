#include "host/common/dialog_driver.h"

#include <stdexcept>
#include <vector>

#include "host/common/text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT markerMessage = WM_APP + 1;    // wParam: the marker's number
constexpr UINT hostWorkMessage = WM_APP + 2;  // lParam: the work to run on the host's thread
constexpr wchar_t markerWindowClass[] = L"VagrelDialogDriverMarker";
// A field whose text keeps changing under the keys is typed again at most this often.
constexpr int mostTypings = 5;

struct GaveUp : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string seconds(std::chrono::milliseconds patience) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(patience).count()) + " s";
}

LPARAM keyData(UINT virtualKey, bool release) {
  const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  LPARAM data = 1 | static_cast<LPARAM>(scanCode << 16);
  if (release) data |= static_cast<LPARAM>(0xC0000000U);
  return data;
}

HWND focusOf(DWORD thread, HWND* active = nullptr) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  if (active != nullptr) *active = info.hwndActive;
  return info.hwndFocus;
}

struct Search {
  const std::wstring* title;
  HWND found = nullptr;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<Search*>(parameter);
  wchar_t title[128] = {};
  wchar_t className[16] = {};
  // InternalGetWindowText sends no message, so a busy host thread cannot hold the search up.
  InternalGetWindowText(window, title, 128);
  GetClassNameW(window, className, 16);
  if (*search.title == title && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// --- what the user sees and does -----------------------------------------------------------------

HWND DialogUser::owner() const { return GetWindow(dialog_, GW_OWNER); }

std::wstring DialogUser::title() const {
  wchar_t text[128] = {};
  InternalGetWindowText(dialog_, text, 128);
  return text;
}

int DialogUser::focusedId() const {
  const HWND focus = focusOf(driver_.hostThread_);
  return focus != nullptr && IsChild(dialog_, focus) ? GetDlgCtrlID(focus) : 0;
}

std::string DialogUser::text(int id) const {
  const HWND control = GetDlgItem(dialog_, id);
  if (control == nullptr) giveUp("the dialog has no control " + std::to_string(id));
  wchar_t text[256] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                           static_cast<UINT>(driver_.patience_.count()), &copied)) {
    giveUp("control " + std::to_string(id) + " did not tell its text within " + seconds(driver_.patience_));
  }
  return narrow(text);
}

std::array<std::string, 4> DialogUser::parameterTexts() const {
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = text(parameterFieldIds[i]);
  return texts;
}

void DialogUser::expectFocus(int id) const {
  const auto deadline = Clock::now() + driver_.patience_;
  while (focusedId() != id) {
    if (Clock::now() > deadline || !IsWindow(dialog_)) {
      giveUp("the keyboard focus is on control " + std::to_string(focusedId()) + ", not on control " +
             std::to_string(id));
    }
    Sleep(1);
  }
}

void DialogUser::postAndSettle(const std::vector<Posted>& messages) const {
  if (!IsWindow(dialog_) || driver_.callReturned()) giveUp("the dialog closed before the user was done");
  for (const Posted& m : messages) PostMessageW(m.target, m.message, m.wParam, m.lParam);
  const std::uint32_t marker = ++driver_.markerSent_;
  PostMessageW(driver_.markerWindow_, markerMessage, marker, 0);
  const auto deadline = Clock::now() + driver_.patience_;
  // A key that ends the dialog ends its message loop too; the marker then waits for the host.
  while (driver_.markerSeen_.load() < marker && IsWindow(dialog_) && !driver_.callReturned()) {
    if (Clock::now() > deadline) giveUp("the dialog did not handle a key within " + seconds(driver_.patience_));
    WaitForSingleObject(driver_.markerHandled_, 5);
  }
}

void DialogUser::press(UINT virtualKey) const {
  const HWND focus = focusOf(driver_.hostThread_);
  if (focus == nullptr || (focus != dialog_ && !IsChild(dialog_, focus))) {
    giveUp("no control of the dialog has the keyboard focus");
  }
  postAndSettle({{focus, WM_KEYDOWN, virtualKey, keyData(virtualKey, false)},
                 {focus, WM_KEYUP, virtualKey, keyData(virtualKey, true)}});
}

void DialogUser::click(int id) const {
  const HWND button = GetDlgItem(dialog_, id);
  if (button == nullptr) giveUp("the dialog has no button " + std::to_string(id));
  postAndSettle({{button, BM_CLICK, 0, 0}});
}

void DialogUser::requestClose() const { postAndSettle({{dialog_, WM_SYSCOMMAND, SC_CLOSE, 0}}); }

void DialogUser::onHostThread(const std::function<void()>& work) const {
  // Sent, not posted: it runs before anything still queued, and the user waits for it.
  SendMessageW(driver_.markerWindow_, hostWorkMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void DialogUser::giveUp(const std::string& why) const { throw GaveUp(why); }

Typed DialogUser::typeOver(const std::string& text) const {
  const HWND field = focusOf(driver_.hostThread_);
  if (field == nullptr || !IsChild(dialog_, field)) giveUp("no field of the dialog has the keyboard focus");
  Typed typed;
  for (int attempt = 0; attempt < mostTypings; ++attempt) {
    if (typeOnce(field, text, typed)) return typed;
    ++driver_.result_.retypedFields;
  }
  giveUp("the text of control " + std::to_string(GetDlgCtrlID(field)) + " kept changing while \"" + text +
         "\" was typed");
}

// One go at the field: select its whole text, erase it and type, then look at what it shows.
// Each character is either taken at the caret or refused, so the field must show a subsequence
// of the text with the caret at its end. The display can move the focus meanwhile and the dialog
// then selects the field's text again, which the keys that follow would overwrite: the focus and
// selection changes the host's thread sends the field while the keys are typed are counted.
bool DialogUser::typeOnce(HWND field, const std::string& text, Typed& typed) const {
  driver_.watchedField_ = field;
  const std::uint32_t changesBefore = driver_.fieldDisturbances_.load();
  std::vector<Posted> keys{{field, EM_SETSEL, 0, -1}, {field, WM_CHAR, VK_BACK, 1}};
  const std::wstring wide = widen(text);
  for (wchar_t c : wide) keys.push_back({field, WM_CHAR, c, 1});
  postAndSettle(keys);
  const bool disturbed = driver_.fieldDisturbances_.load() != changesBefore;
  driver_.watchedField_ = nullptr;

  wchar_t buffer[256] = {};
  DWORD_PTR copied = 0;
  DWORD start = 0, end = 0;
  const UINT wait = static_cast<UINT>(driver_.patience_.count());
  if (!SendMessageTimeoutW(field, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, wait, &copied) ||
      !SendMessageTimeoutW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end),
                           SMTO_NORMAL, wait, &copied)) {
    giveUp("the field did not answer within " + seconds(driver_.patience_));
  }
  const std::wstring shown(buffer);
  if (disturbed || start != shown.size() || end != shown.size()) return false;
  std::wstring refused;
  std::size_t next = 0;
  for (wchar_t c : wide) {
    if (next < shown.size() && shown[next] == c) {
      ++next;
    } else {
      refused += c;
    }
  }
  if (next != shown.size()) return false;
  typed.shown = narrow(shown);
  typed.refused = narrow(refused);
  return true;
}

// --- the driver ------------------------------------------------------------------------------------

DialogDriver::DialogDriver(std::wstring title, std::chrono::milliseconds patience)
    : title_(std::move(title)), patience_(patience), hostThread_(GetCurrentThreadId()) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = markerProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = markerWindowClass;
  RegisterClassW(&windowClass);  // fails harmlessly when a driver before this one registered it
  markerWindow_ = CreateWindowW(markerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
  if (markerWindow_ == nullptr) throw std::runtime_error("the dialog driver's window could not be made");
  SetWindowLongPtrW(markerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  markerHandled_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Sees the messages sent on this thread, before their window does; it only counts.
  watchHook_ = SetWindowsHookExW(WH_CALLWNDPROC, watchSentMessages, nullptr, hostThread_);
  watchedBefore_ = watching_;
  watching_ = this;
  runDone_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  thread_ = std::thread([this] { serve(); });
}

DialogDriver::~DialogDriver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (watchHook_ != nullptr) UnhookWindowsHookEx(watchHook_);
  watching_ = watchedBefore_;
  DestroyWindow(markerWindow_);
  CloseHandle(markerHandled_);
  CloseHandle(runDone_);
}

LRESULT CALLBACK DialogDriver::markerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* driver = reinterpret_cast<DialogDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (driver != nullptr && message == markerMessage) {
    const auto marker = static_cast<std::uint32_t>(wParam);
    if (marker > driver->markerSeen_.load()) driver->markerSeen_ = marker;
    SetEvent(driver->markerHandled_);
    return 0;
  }
  if (driver != nullptr && message == hostWorkMessage) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

thread_local DialogDriver* DialogDriver::watching_ = nullptr;

LRESULT CALLBACK DialogDriver::watchSentMessages(int code, WPARAM wParam, LPARAM lParam) {
  DialogDriver* driver = watching_;
  if (code == HC_ACTION && driver != nullptr) {
    const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    const bool disturbs = sent.message == WM_SETFOCUS || sent.message == WM_KILLFOCUS || sent.message == EM_SETSEL;
    if (disturbs && sent.hwnd != nullptr && sent.hwnd == driver->watchedField_.load()) ++driver->fieldDisturbances_;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

DialogRun DialogDriver::drive(const std::function<void()>& call, const std::function<void(DialogUser&)>& user) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = user ? &user : nullptr;
    result_ = {};
    callReturned_ = false;
    callStart_ = Clock::now();
    ResetEvent(runDone_);
    armed_ = true;
  }
  wake_.notify_all();
  call();
  callReturned_ = true;
  // The user's last step may still want the host's thread.
  while (MsgWaitForMultipleObjects(1, &runDone_, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

void DialogDriver::serve() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return armed_ || quit_; });
      if (quit_) return;
      armed_ = false;
    }
    run();
    SetEvent(runDone_);
  }
}

HWND DialogDriver::findDialog() const {
  Search search{&title_};
  EnumThreadWindows(hostThread_, matchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool DialogDriver::settle(HWND dialog) const {
  // The dialog is ready for keys once it is the active window and one of its controls has the
  // focus, as a person sees it before typing.
  const auto deadline = Clock::now() + patience_;
  while (Clock::now() < deadline && IsWindow(dialog) && !callReturned()) {
    HWND active = nullptr;
    const HWND focus = focusOf(hostThread_, &active);
    if (active == dialog && focus != nullptr && IsChild(dialog, focus)) return true;
    Sleep(1);
  }
  return false;
}

void DialogDriver::run() {
  HWND dialog = nullptr;
  const auto appearDeadline = callStart_ + patience_;
  while (!callReturned()) {
    dialog = findDialog();
    if (dialog != nullptr) break;
    if (user_ != nullptr && Clock::now() > appearDeadline) {
      result_.error = "no \"" + narrow(title_) + "\" dialog appeared within " + seconds(patience_);
      return;
    }
    Sleep(1);
  }
  if (dialog == nullptr) return;
  result_.dialogSeen = true;
  result_.untilVisible = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - callStart_);
  const auto cancel = [dialog] { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  if (user_ == nullptr) {
    cancel();
    return;
  }
  if (!settle(dialog)) {
    if (IsWindow(dialog) && !callReturned()) {
      result_.error = "no control of the dialog had the keyboard focus within " + seconds(patience_);
      cancel();
    } else {
      result_.error = "the dialog closed before the user could act";
    }
    return;
  }
  DialogUser user(*this, dialog);
  try {
    (*user_)(user);
  } catch (const GaveUp& gaveUp) {
    result_.error = gaveUp.what();
    if (IsWindow(dialog) && !callReturned()) cancel();
    return;
  }
  const auto closeDeadline = Clock::now() + patience_;
  while (IsWindow(dialog) && !callReturned()) {
    if (Clock::now() > closeDeadline) {
      result_.error = "the dialog stayed open after the user's last step";
      cancel();
      return;
    }
    Sleep(1);
  }
}
