/*
 * Answers, as a keyboard user would, each window a plug-in's call shows during a headless run.
 * answer records the window's title and text fields, types the given texts (by Tab through
 * Vagrel's dialog, or by moving focus to each named control in any other window), takes at most
 * one picture, then presses Enter or Escape. State shared across windows (the ids already typed,
 * the windows seen, whether the picture was taken) lets untypedProblem, once the call has
 * returned, name a text that never found its field. Refusals and wrong controls are reported
 * through giveUp with the field's rule and what it shows.
 */
#include "host/reference/headless_dialog.h"

#include <algorithm>
#include <chrono>

#include "host/common/text.h"
#include "host/reference/window_capture.h"

namespace {

// Indexed like parameterFieldIds: entry i names the field typed at step i of typeIntoVagrelDialog.
const std::array<const char*, 4> fieldNames{"vertex count", "R/L ratio", "F/B ratio", "U/D ratio"};
// What each field takes, in the words a refusal is reported with.
constexpr char ratioRule[] =
    "takes as many characters as fit its width: 8 digits, more when some are narrow (a point, a "
    "minus sign), fewer when wide";
// Also indexed like parameterFieldIds, so a refusal in field i is explained by fieldRules[i].
const std::array<const char*, 4> fieldRules{
    "takes digits only, as many as fit its width: 7, so 9999999 is the largest count", ratioRule,
    ratioRule, ratioRule};
// How often pictureOf looks again whether the window still has parts left to paint.
constexpr DWORD paintLookMilliseconds = 20;

// EnumChildWindows callback: it only ever sets the flag, and returning TRUE keeps the enumeration
// going, so every child is looked at.
BOOL CALLBACK childNeedsPaint(HWND child, LPARAM found) {
  if (GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

// True when the window or any of its children still has an update region waiting to be painted.
bool needsPaint(HWND window) {
  bool found = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  EnumChildWindows(window, &childNeedsPaint, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Empty when the picture of the window, painted whole, is saved; otherwise why not.
std::string pictureOf(HWND window, const HeadlessOptions& options) {
  // The host's thread paints the window when its queue runs dry.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  // The wait for painting reuses the call's timeout, so a window that never paints cannot hold the
  // run longer than that.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (needsPaint(window) && std::chrono::steady_clock::now() < until)
    Sleep(paintLookMilliseconds);
  // Checked once more after the loop, because the loop also stops when time runs out.
  if (needsPaint(window)) return "the window was not painted in time";
  return narrow(saveWindowPng(window, widen(options.dialogScreenshot)));
}

// A class name longer than the buffer is cut short, so comparisons only hold for names that fit.
std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool isTextField(HWND control) { return lstrcmpiW(classOf(control).c_str(), L"Edit") == 0; }
bool isDialog(HWND window) { return classOf(window) == L"#32770"; }

// Vagrel's dialog as its title and its four text fields show it, whoever made it.
bool isVagrelDialog(HWND window) {
  // Both the title and all four field ids must match, and each field must be an edit control; any
  // mismatch sends the window down the generic path.
  if (!isDialog(window) || windowTitle(window) != parameterDialogTitle) return false;
  return std::all_of(parameterFieldIds.begin(), parameterFieldIds.end(), [window](int id) {
    const HWND field = GetDlgItem(window, id);
    return field != nullptr && isTextField(field);
  });
}

// What names a field for its user: the static text before it, as a dialog lays out a label,
// without the mark of its access key.
std::string labelOf(HWND control) {
  // Only the sibling just before the control counts as its label; anything that is not a static
  // control gives no label.
  const HWND before = GetWindow(control, GW_HWNDPREV);
  if (before == nullptr || lstrcmpiW(classOf(before).c_str(), L"Static") != 0) return {};
  wchar_t text[256] = {};
  InternalGetWindowText(before, text, 256);
  std::wstring label;
  for (const wchar_t* c = text; *c != 0; ++c) {
    // An ampersand is dropped and the character after it kept, so "&Side" gives "Side" and "A&&B"
    // gives "A&B"; a trailing ampersand ends the label.
    if (*c == L'&' && *++c == 0) break;
    label += *c;
  }
  return narrow(label);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// "101 ("Side")".
std::string fieldId(HWND control) {
  const std::string label = labelOf(control);
  return std::to_string(GetDlgCtrlID(control)) + (label.empty() ? "" : " (" + quoted(label) + ")");
}

// The text fields a --type can reach in a window: "has the text field 101 ("Side")".
std::string textFieldsOf(HWND window) {
  // Walks only the window's direct children, in their sibling order, so fields nested deeper are
  // not listed.
  std::vector<std::string> fields;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (isTextField(child)) fields.push_back(fieldId(child));
  }
  if (fields.empty()) return "has no text field";
  std::string text = fields.size() == 1 ? "has the text field " : "has the text fields ";
  // Two fields give, for example, "has the text fields 101 ("Side"), 102".
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : ", ") + fields[i];
  return text;
}

}  // namespace

// The description is recorded before typing, so untypedProblem can list the window even when
// typing gives up.
void HeadlessUser::answer(DialogUser& user) {
  windowsSeen_.push_back(quoted(narrow(windowTitle(user.dialog()))) + ", which " +
                         textFieldsOf(user.dialog()));
  if (isVagrelDialog(user.dialog())) {
    typeIntoVagrelDialog(user);
  } else {
    typeIntoWindow(user);
  }
  // Only the first window answered is pictured, and only when a screenshot file was asked for; the
  // key is pressed after the picture so it shows the typed texts.
  if (!options_.dialogScreenshot.empty() && !pictureTaken_) takePicture(user);
  user.press(options_.cancel ? VK_ESCAPE : VK_RETURN);
}

// By Tab from field to field, as Vagrel's user goes through its dialog.
void HeadlessUser::typeIntoVagrelDialog(DialogUser& user) {
  // The owner check comes before any typing, so a dialog under another window ends the user's part
  // untouched.
  if (user.owner() != owner_) user.giveUp("the dialog is not owned by the host window");
  for (std::size_t i = 0; i < parameterFieldIds.size(); ++i) {
    // Tab is pressed before every field but the first, and expectFocus checks the dialog's own tab
    // order lands on the expected field.
    if (i > 0) user.press(VK_TAB);
    user.expectFocus(parameterFieldIds[i]);
    const TypedText* given = options_.typedFor(parameterFieldIds[i]);
    // A field with no given text keeps what the dialog put there but is still passed through by
    // Tab.
    if (given == nullptr) continue;
    const Typed typed = user.typeOver(given->text);
    if (!typed.refused.empty()) {
      user.giveUp("the " + std::string(fieldNames[i]) + " field refused " + quoted(typed.refused) +
                  " of " + quoted(given->text) + ": it " + fieldRules[i] + " (it shows " +
                  quoted(typed.shown) + ")");
    }
    // Recording the id stops typeIntoWindow from typing the same id again in a later window.
    typedIds_.push_back(parameterFieldIds[i]);
  }
  // Read after typing, so the texts include defaults the user did not change; checkPath holds the
  // path to these.
  vagrelTexts_ = user.parameterTexts();
}

// Into each field given, in the order given, as a user clicks into a field and types.
void HeadlessUser::typeIntoWindow(DialogUser& user) {
  const HWND window = user.dialog();
  for (const TypedText& given : options_.typed) {
    const HWND control = GetDlgItem(window, given.controlId);
    // Vagrel's fields are typed only by typeIntoVagrelDialog, a control missing here may be in a
    // later window, and an id already typed in an earlier window is not typed again.
    if (given.vagrelField || control == nullptr ||
        std::find(typedIds_.begin(), typedIds_.end(), given.controlId) != typedIds_.end()) {
      continue;
    }
    const std::string title = quoted(narrow(windowTitle(window)));
    if (!isTextField(control)) {
      // Set before giving up, so callPlugin reports the failure as the arguments' (exitArguments),
      // not the plug-in's.
      argumentWrong_ = true;
      user.giveUp(given.given + ": control " + std::to_string(given.controlId) + " of " + title +
                  " is a " + narrow(classOf(control)) + ", not a text field (the window " +
                  textFieldsOf(window) + ")");
    }
    // Focus is moved on the host's thread, which owns the window; in a dialog WM_NEXTDLGCTL (TRUE:
    // the wParam is a handle) lets the dialog manager move the focus as a click would, elsewhere
    // SetFocus is used.
    user.onHostThread([window, control] {
      if (isDialog(window)) {
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
      } else {
        SetFocus(control);
      }
    });
    user.expectFocus(given.controlId);
    const Typed typed = user.typeOver(given.text);
    if (!typed.refused.empty()) {
      user.giveUp("the text field " + fieldId(control) + " of " + title + " refused " +
                  quoted(typed.refused) + " of " + quoted(given.text) + " (it shows " +
                  quoted(typed.shown) + ")");
    }
    typedIds_.push_back(given.controlId);
  }
}

// Marked taken before trying, so a failed picture is not retried on later windows; the failure
// becomes a note and the run goes on.
void HeadlessUser::takePicture(DialogUser& user) {
  pictureTaken_ = true;
  if (const std::string problem = pictureOf(user.dialog(), options_); !problem.empty()) {
    note_ = "the dialog screenshot " + options_.dialogScreenshot + " was not written: " + problem;
  }
}

std::string HeadlessUser::untypedProblem() const {
  std::string shown = "it showed no window";
  // Builds "it showed A, then B" from windowsSeen_, or keeps "it showed no window" when the list
  // is empty.
  for (std::size_t i = 0; i < windowsSeen_.size(); ++i)
    shown = (i == 0 ? "it showed " : shown + ", then ") + windowsSeen_[i];
  // Reports only the first text whose id was never typed; the wording differs for Vagrel's fields,
  // which need Vagrel's dialog, and --type ids, which need any window with that field.
  for (const TypedText& given : options_.typed) {
    if (std::find(typedIds_.begin(), typedIds_.end(), given.controlId) != typedIds_.end()) continue;
    if (given.vagrelField) {
      return given.given + " types into Vagrel's \"" + narrow(parameterDialogTitle) +
             "\" dialog, which the plug-in did not show (" + shown +
             "): --type ID=TEXT types into the text field ID of another plug-in's window";
    }
    return given.given + ": no window of the plug-in's had a text field " +
           std::to_string(given.controlId) + " (" + shown + ")";
  }
  return {};
}
