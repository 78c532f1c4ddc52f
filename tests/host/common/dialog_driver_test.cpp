// The dialog driver on a dialog of the test's own, while the dialog puts the focus into the field
// being typed once more under the keys, as it does when the display hands the dialog its focus
// back: the field's whole text is then selected again, and a driver that typed on would lose
// what it had typed so far.
#include "host/common/dialog_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/dialog_template.h"
#include "host/common/wine_windows.h"

namespace {

[[maybe_unused]] const bool windowsUnmanaged = setWindowsManagedUnderWine(false);

constexpr wchar_t title[] = L"Driver Test";
constexpr WORD firstField = 201;
constexpr WORD secondField = 202;

// The length of the second field's text at which the dialog gives that field the focus again,
// once per dialog; 0 for never. The dialog does it itself, between two of the queued keys, so
// that the moment is the same on a busy machine as on an idle one.
int refocusAtLength = 0;
bool refocused = false;

INT_PTR CALLBACK plainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    refocused = false;
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  const HWND field = reinterpret_cast<HWND>(lParam);
  if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == secondField && !refocused &&
      refocusAtLength > 0 && GetWindowTextLengthW(field) == refocusAtLength) {
    refocused = true;
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  }
  return FALSE;
}

INT_PTR runDialog() {
  DialogTemplate t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION, 4, 220, 60, title, 8,
                   L"MS Shell Dlg");
  t.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 4, 4, 210, 12, firstField, 0x0081, L"first");
  t.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 4, 20, 210, 12, secondField, 0x0081, L"second");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 4, 40, 50, 14, IDOK, 0x0080, L"OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 60, 40, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, plainDialog, 0);
}

TEST(DialogDriver, TypesTheWholeTextWhenTheFieldIsSelectedAgainUnderTheKeys) {
  const std::string text(120, 'x');
  const struct {
    int refocusAt;
    int retyped;
  } cases[] = {{0, 0}, {1, 1}, {40, 1}, {119, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("focus given again at length " + std::to_string(c.refocusAt));
    refocusAtLength = c.refocusAt;
    DialogDriver driver(title);
    Typed typed;
    std::string shownLater;
    INT_PTR result = 0;
    const DialogRun run = driver.drive([&] { result = runDialog(); },
                                       [&](DialogUser& u) {
                                         u.press(VK_TAB);
                                         u.expectFocus(secondField);
                                         typed = u.typeOver(text);
                                         shownLater = u.text(secondField);
                                         u.press(VK_RETURN);
                                       });
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(typed.shown, text);
    EXPECT_EQ(typed.refused, "");
    EXPECT_EQ(shownLater, text);
    EXPECT_EQ(run.retypedFields, c.retyped);
  }
  refocusAtLength = 0;
}

}  // namespace

namespace {

// Two dialogs of the test's own, one after the other, as a call of a plug-in may show them.
INT_PTR runTwoDialogs() {
  const INT_PTR first = runDialog();
  return first == IDOK ? runDialog() : first;
}

}  // namespace

// Made with no title, the driver answers whatever windows the call shows, as many as come, and
// reports their titles; Enter is the default button, Escape Cancel. A call that shows none is
// no error.
TEST(DialogDriver, WithoutATitleAnswersEveryWindowTheCallShows) {
  DialogDriver driver(L"");
  const struct {
    const char* what;
    INT_PTR (*call)();
    UINT key;
    INT_PTR result;
    std::size_t windows;
  } cases[] = {
      {"Enter", runDialog, VK_RETURN, IDOK, 1},
      {"Escape", runDialog, VK_ESCAPE, IDCANCEL, 1},
      {"Enter twice", runTwoDialogs, VK_RETURN, IDOK, 2},
      {"no window", [] { return INT_PTR{7}; }, VK_RETURN, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    INT_PTR result = 0;
    const DialogRun run =
        driver.drive([&] { result = c.call(); }, [&c](DialogUser& u) { u.press(c.key); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.dialogSeen, c.windows > 0);
    EXPECT_EQ(run.titles, std::vector<std::string>(c.windows, "Driver Test"));
  }
}

namespace {

// A dialog whose OK first shows a message box over it: the dialog then closes, or keeps the
// text it was not given and stays.
bool staysAfterMessage = false;

INT_PTR CALLBACK answeringDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    MessageBoxW(dialog, staysAfterMessage ? L"The text is not taken." : L"Saved.",
                staysAfterMessage ? L"Refused" : L"Note", MB_OK);
    if (!staysAfterMessage) EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR runAnsweringDialog() {
  DialogTemplate t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION, 2, 160, 40, title, 8,
                   L"MS Shell Dlg");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 20, 50, 14, IDOK, 0x0080, L"OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 60, 20, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, answeringDialog, 0);
}

}  // namespace

// A window that an answer opens is answered before the one under it; one that stays open after
// that did not take the answer, and is cancelled with what the window over it said.
TEST(DialogDriver, AnswersTheMessageBoxAnAnswerOpens) {
  DialogDriver driver(L"");
  const struct {
    bool stays;
    INT_PTR result;
    std::vector<std::string> titles;
    std::string error;
  } cases[] = {
      {false, IDOK, {"Driver Test", "Note"}, ""},
      {true,
       IDCANCEL,
       {"Driver Test", "Refused"},
       "the window \"Driver Test\" did not take the answer: it showed \"Refused\" saying \"The "
       "text is not taken.\" and stayed open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stays ? "the dialog stays" : "the dialog closes");
    staysAfterMessage = c.stays;
    INT_PTR result = 0;
    int answers = 0;
    const DialogRun run = driver.drive([&] { result = runAnsweringDialog(); },
                                       [&answers](DialogUser& u) {
                                         ++answers;
                                         u.press(VK_RETURN);
                                       });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(run.titles, c.titles);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(answers, 2);
  }
}
