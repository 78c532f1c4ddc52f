#include "host/common/dialog_driver.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "host/common/text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT markerMessage = WM_APP + 1;     // wParam: the marker's number
constexpr UINT hostWorkMessage = WM_APP + 2;   // lParam: the work to run on the host's thread
constexpr UINT noteFieldMessage = WM_APP + 3;  // notes what the field being typed into shows
constexpr wchar_t markerWindowClass[] = L"VagrelDialogDriverMarker";
// A field whose text keeps changing under the keys is typed again at most this often.
constexpr int mostTypings = 5;

struct GaveUp : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string durationText(std::chrono::milliseconds patience) {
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
  std::vector<HWND> found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<Search*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  if (!search.title->empty()) {
    wchar_t title[128] = {};
    wchar_t className[16] = {};
    // InternalGetWindowText sends no message, so a busy host thread cannot hold the search up.
    InternalGetWindowText(window, title, 128);
    GetClassNameW(window, className, 16);
    if (*search.title != title || std::wstring(className) != L"#32770") return TRUE;
  }
  search.found.push_back(window);
  return TRUE;
}

BOOL CALLBACK addStaticText(HWND control, LPARAM texts) {
  wchar_t className[16] = {}, text[512] = {};
  GetClassNameW(control, className, 16);
  if (lstrcmpiW(className, L"Static") == 0 && InternalGetWindowText(control, text, 512) > 0)
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

// What a window says in its static texts: a message box's message. Read without a message to
// the window, whose thread is busy with it.
std::string message(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, &addStaticText, reinterpret_cast<LPARAM>(&texts));
  std::wstring joined;
  for (const std::wstring& text : texts) joined += (joined.empty() ? L"" : L" ") + text;
  return narrow(joined);
}

}  // namespace

// --- what the user sees and does -----------------------------------------------------------------

std::vector<HWND> visibleThreadWindows(DWORD thread, const std::wstring& dialogTitle) {
  Search search{&dialogTitle, {}};
  EnumThreadWindows(thread, matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring windowTitle(HWND window) {
  wchar_t text[128] = {};
  InternalGetWindowText(window, text, 128);
  return text;
}

HWND DialogUser::owner() const { return GetWindow(dialog_, GW_OWNER); }

std::wstring DialogUser::title() const { return windowTitle(dialog_); }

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
    giveUp("control " + std::to_string(id) + " did not tell its text within " +
           durationText(driver_.patience_));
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
      giveUp("the keyboard focus is on control " + std::to_string(focusedId()) +
             ", not on control " + std::to_string(id));
    }
    Sleep(1);
  }
}

void DialogUser::postAndSettle(const std::vector<Posted>& messages) const {
  if (!IsWindow(dialog_) || driver_.callReturned())
    giveUp("the dialog closed before the user was done");
  for (const Posted& m : messages) PostMessageW(m.target, m.message, m.wParam, m.lParam);
  const std::uint32_t marker = ++driver_.markerSent_;
  PostMessageW(driver_.handle(), markerMessage, marker, 0);
  const auto deadline = Clock::now() + driver_.patience_;
  // A key that ends the dialog ends its message loop too; the marker then waits for the host.
  while (driver_.markerSeen_.load() < marker && IsWindow(dialog_) && !driver_.callReturned()) {
    if (Clock::now() > deadline)
      giveUp("the dialog did not handle a key within " + durationText(driver_.patience_));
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
  SendMessageW(driver_.handle(), hostWorkMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void DialogUser::giveUp(const std::string& why) const { throw GaveUp(why); }

Typed DialogUser::typeOver(const std::string& text, bool thenTab) const {
  const HWND field = focusOf(driver_.hostThread_);
  if (field == nullptr || !IsChild(dialog_, field))
    giveUp("no field of the dialog has the keyboard focus");
  Typed typed;
  for (int attempt = 0; attempt < mostTypings; ++attempt) {
    if (attempt > 0) {
      ++driver_.result_.retypedFields;
      // Back into the field, as a person clicks into it before typing again.
      postAndSettle({{dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE}});
    }
    if (typeOnce(field, text, thenTab, typed)) return typed;
  }
  giveUp("the text of control " + std::to_string(GetDlgCtrlID(field)) + " kept changing while \"" +
         text + "\" was typed");
}

// One go at the field: select its whole text, erase it, type, and press Tab if asked. Each
// character is either taken at the caret or refused. Between the characters the host's thread
// notes what the field shows (a marker message of the driver's, queued among the keys), so
// that each character's effect can be checked afterwards: the display can move the focus
// meanwhile, the dialog then selects the field's whole text again, and the keys that follow
// would overwrite it. Such a go is typed again.
bool DialogUser::typeOnce(HWND field, const std::string& text, bool thenTab, Typed& typed) const {
  if (focusOf(driver_.hostThread_) != field) return false;
  driver_.fieldStates_.clear();
  driver_.watchedField_ = field;
  const Posted note{driver_.handle(), noteFieldMessage, 0, 0};
  std::vector<Posted> keys{{field, EM_SETSEL, 0, -1}, {field, WM_CHAR, VK_BACK, 1}, note};
  const std::wstring wide = widen(text);
  for (wchar_t c : wide) {
    keys.push_back({field, WM_CHAR, c, 1});
    keys.push_back(note);
  }
  if (thenTab) {
    keys.push_back({field, WM_KEYDOWN, VK_TAB, keyData(VK_TAB, false)});
    keys.push_back({field, WM_KEYUP, VK_TAB, keyData(VK_TAB, true)});
  }
  postAndSettle(keys);
  driver_.watchedField_ = nullptr;
  const std::vector<DialogDriver::FieldState>& states = driver_.fieldStates_;
  if (states.size() != wide.size() + 1) return false;

  const auto caretAtEnd = [](const DialogDriver::FieldState& state) {
    return state.selectionStart == state.text.size() && state.selectionEnd == state.text.size();
  };
  if (!states.front().text.empty() || !caretAtEnd(states.front())) return false;
  std::wstring refused;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const DialogDriver::FieldState& before = states[i];
    const DialogDriver::FieldState& after = states[i + 1];
    if (!caretAtEnd(after)) return false;
    if (after.text == before.text) {
      refused += wide[i];
    } else if (after.text != before.text + wide[i]) {
      return false;
    }
  }
  typed.shown = narrow(states.back().text);
  typed.refused = narrow(refused);
  return true;
}

// --- the driver
// ------------------------------------------------------------------------------------

DialogDriver::DialogDriver(std::wstring title, std::chrono::milliseconds patience)
    : title_(std::move(title)), patience_(patience), hostThread_(GetCurrentThreadId()) {
  if (!createWindow({markerWindowClass}, L"", 0, {}, HWND_MESSAGE))
    throw std::runtime_error("the dialog driver's window could not be made");
  markerHandled_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Plain events made here: the C++ run-time's locks make theirs when they are first contended,
  // which a host measuring its handles would count against the plug-in.
  workArmed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  runDone_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  thread_ = CreateThread(nullptr, 0, &DialogDriver::serve, this, 0, nullptr);
  if (markerHandled_ == nullptr || workArmed_ == nullptr || runDone_ == nullptr ||
      thread_ == nullptr) {
    throw std::runtime_error("the dialog driver could not start");
  }
}

DialogDriver::~DialogDriver() {
  quit_ = true;
  SetEvent(workArmed_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(workArmed_);
  CloseHandle(markerHandled_);
  CloseHandle(runDone_);
}

LRESULT DialogDriver::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case markerMessage: onMarker(static_cast<std::uint32_t>(wParam)); return 0;
    case noteFieldMessage: onNoteField(); return 0;
    case hostWorkMessage: (*reinterpret_cast<const std::function<void()>*>(lParam))(); return 0;
    default: return defaultHandling(message, wParam, lParam);
  }
}

void DialogDriver::onMarker(std::uint32_t marker) {
  if (marker > markerSeen_.load()) markerSeen_ = marker;
  SetEvent(markerHandled_);
}

// On the host's thread, as its queue reaches this point: the field answers at once.
void DialogDriver::onNoteField() {
  const HWND field = watchedField_.load();
  FieldState state;
  wchar_t text[256] = {};
  GetWindowTextW(field, text, 256);
  state.text = text;
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  state.selectionStart = start;
  state.selectionEnd = end;
  fieldStates_.push_back(std::move(state));
}

DialogRun DialogDriver::drive(const std::function<void()>& call, const DialogScript& user) {
  user_ = user ? &user : nullptr;
  result_ = {};
  callReturned_ = false;
  // The windows the host already shows are not the call's.
  hostWindows_ = title_.empty() ? visibleThreadWindows(hostThread_) : std::vector<HWND>();
  answered_.clear();
  shown_.clear();
  callStart_ = Clock::now();
  ResetEvent(runDone_);
  SetEvent(workArmed_);
  call();
  callReturned_ = true;
  // The user's last step may still want the host's thread.
  while (MsgWaitForMultipleObjects(1, &runDone_, FALSE, INFINITE, QS_SENDMESSAGE) !=
         WAIT_OBJECT_0) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return result_;
}

DWORD WINAPI DialogDriver::serve(void* self) {
  auto* driver = static_cast<DialogDriver*>(self);
  for (;;) {
    WaitForSingleObject(driver->workArmed_, INFINITE);
    if (driver->quit_) return 0;
    driver->run();
    SetEvent(driver->runDone_);
  }
}

HWND DialogDriver::findDialog(bool newOnly) const {
  const auto among = [](const std::vector<HWND>& windows, HWND window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  };
  // A window answered before that is still there comes again only when no new one is open: the
  // answer opened that one (a message box over a dialog), and it is answered first.
  HWND again = nullptr;
  for (HWND window : visibleThreadWindows(hostThread_, title_)) {
    if (among(hostWindows_, window)) continue;
    if (!among(answered_, window)) return window;
    if (again == nullptr) again = window;
  }
  return newOnly ? nullptr : again;
}

bool DialogDriver::settle(HWND dialog) const {
  // The dialog is ready for keys once it is the active window and it or one of its controls has
  // the focus, as a person sees it before typing.
  const auto deadline = Clock::now() + patience_;
  while (Clock::now() < deadline && IsWindow(dialog) && !callReturned()) {
    HWND active = nullptr;
    const HWND focus = focusOf(hostThread_, &active);
    if (active == dialog && focus != nullptr && (focus == dialog || IsChild(dialog, focus)))
      return true;
    Sleep(1);
  }
  return false;
}

void DialogDriver::run() {
  // A named dialog is looked for once; any window, as often as the call shows one.
  do {
    if (!answerOneWindow()) return;
  } while (title_.empty() && !callReturned());
}

bool DialogDriver::answerOneWindow() {
  HWND dialog = nullptr;
  const auto appearDeadline = callStart_ + patience_;
  while (!callReturned()) {
    dialog = findDialog();
    if (dialog != nullptr) break;
    if (user_ != nullptr && !title_.empty() && Clock::now() > appearDeadline) {
      result_.error =
          "no \"" + narrow(title_) + "\" dialog appeared within " + durationText(patience_);
      return false;
    }
    Sleep(1);
  }
  if (dialog == nullptr) return false;
  // A dialog's Cancel; any other window is asked to close, which a dialog takes as Cancel too.
  const bool named = !title_.empty();
  const auto cancel = [dialog, named] {
    PostMessageW(dialog, named ? WM_COMMAND : WM_CLOSE, named ? IDCANCEL : 0, 0);
  };
  const std::string name = narrow(windowTitle(dialog));
  const std::string title = "\"" + name + "\"";
  if (const auto answered = std::find(answered_.begin(), answered_.end(), dialog);
      answered != answered_.end()) {
    // The same answer again would only bring the same reply.
    const bool opened = answered + 1 != answered_.end();
    result_.error = "the window " + title + " did not take the answer" +
                    (opened ? ": it showed " + shown_.back() + " and" : " and") + " stayed open";
    cancel();
    return false;
  }
  if (!result_.dialogSeen) {
    result_.untilVisible =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - callStart_);
  }
  result_.dialogSeen = true;
  result_.titles.push_back(name);
  answered_.push_back(dialog);
  const std::string says = message(dialog);
  shown_.push_back(title + (says.empty() ? "" : " saying \"" + says + "\""));
  if (user_ == nullptr) {
    cancel();
    return false;
  }
  if (!settle(dialog)) {
    if (IsWindow(dialog) && !callReturned()) {
      result_.error =
          "no control of the dialog had the keyboard focus within " + durationText(patience_);
      cancel();
    } else {
      result_.error = "the dialog closed before the user could act";
    }
    return false;
  }
  DialogUser user(*this, dialog);
  try {
    (*user_)(user);
  } catch (const GaveUp& gaveUp) {
    result_.error = gaveUp.what();
    if (IsWindow(dialog) && !callReturned()) cancel();
    return false;
  }
  const auto closeDeadline = Clock::now() + patience_;
  while (IsWindow(dialog) && IsWindowVisible(dialog) && !callReturned()) {
    // The answer opened another window, which the user answers next.
    if (title_.empty() && findDialog(true) != nullptr) return true;
    if (Clock::now() > closeDeadline) {
      result_.error = "the dialog stayed open after the user's last step";
      cancel();
      return false;
    }
    Sleep(1);
  }
  result_.untilClosed =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - callStart_);
  return true;
}
