/*
 * Builds an in-memory dialog template holding a prompt, an edit field and OK and Cancel buttons,
 * and runs it modally. askWholeNumber passes a Prompt record as the dialog parameter; the
 * procedure stores its address in the window's DWLP_USER slot on WM_INITDIALOG and reads it back
 * for later messages. The prompt's static control is then resized to fit its text, moving
 * everything below it. OK accepts the field only when it parses as a whole number within the
 * record's bounds, and writes that number back into the record for askWholeNumber to return.
 */
#include "host/reference/number_prompt.h"

#include "host/common/dialog_template.h"
#include "host/common/text.h"
#include "host/reference/host_arguments.h"

namespace {

constexpr int promptId = 100;
constexpr int fieldId = numberPromptFieldId;

// Shared by askWholeNumber and the dialog procedure: value starts as the initial number and holds
// the accepted one after OK; text is borrowed and must outlive the dialog.
struct Prompt {
  const std::wstring* text;
  std::int64_t value;
  std::int64_t minimum;
  std::int64_t maximum;
};

// Moves a control down by `dy` pixels.
void moveDown(HWND dialog, int id, int dy) {
  HWND control = GetDlgItem(dialog, id);
  RECT r;
  GetWindowRect(control, &r);
  // GetWindowRect gives screen coordinates; mapping both corners into the dialog's client space
  // gives the position SetWindowPos expects for a child control.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(control, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The prompt's static control takes as many lines as its text needs in the dialog's font; the
// field, the buttons and the dialog move down by what it grew.
void fitPrompt(HWND dialog, const std::wstring& text) {
  HWND prompt = GetDlgItem(dialog, promptId);
  RECT shown;
  GetClientRect(prompt, &shown);
  RECT needed = shown;
  HDC dc = GetDC(prompt);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(prompt, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(prompt, dc);
  // Example: a control 30 pixels tall whose text needs 45 gives grow 15, so the control grows by
  // 15, the field and buttons move down 15, and the dialog grows 15 while its top rises 7, keeping
  // it roughly centred.
  const int grow = needed.bottom - shown.bottom;
  if (grow <= 0) return;
  SetWindowPos(prompt, nullptr, 0, 0, shown.right, needed.bottom, SWP_NOMOVE | SWP_NOZORDER);
  for (int id : {fieldId, IDOK, IDCANCEL}) moveDown(dialog, id, grow);
  RECT outer;
  GetWindowRect(dialog, &outer);
  SetWindowPos(dialog, nullptr, outer.left, outer.top - grow / 2, outer.right - outer.left,
               outer.bottom - outer.top + grow, SWP_NOZORDER);
}

INT_PTR CALLBACK promptProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until WM_INITDIALOG stores the record, this reads null.
  auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      prompt = reinterpret_cast<Prompt*>(lParam);
      SetDlgItemTextW(dialog, promptId, prompt->text->c_str());
      fitPrompt(dialog, *prompt->text);
      SetDlgItemTextW(dialog, fieldId, std::to_wstring(prompt->value).c_str());
      return TRUE;  // the focus goes to the field, its text selected
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // GetDlgItemTextW copies at most 63 characters and a terminator, which is enough for any
        // 64-bit number with its sign.
        wchar_t text[64] = {};
        GetDlgItemTextW(dialog, fieldId, text, 64);
        const auto number = parseWholeNumber(narrow(text));
        // A text that fails to parse and a number out of range are treated alike: the dialog stays
        // open.
        if (number && *number >= prompt->minimum && *number <= prompt->maximum) {
          prompt->value = *number;
          EndDialog(dialog, IDOK);
        } else {
          MessageBeep(MB_ICONWARNING);
          // Selecting all the text and refocusing the field lets the user type straight over the
          // refused text.
          SendDlgItemMessageW(dialog, fieldId, EM_SETSEL, 0, -1);
          SetFocus(GetDlgItem(dialog, fieldId));
        }
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::int64_t> askWholeNumber(HWND owner, const std::wstring& title,
                                           const std::wstring& prompt, std::int64_t initial,
                                           std::int64_t minimum, std::int64_t maximum) {
  DialogTemplate dialog(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 200, 66,
                        title.c_str(), 8, L"MS Shell Dlg");
  // The class words 0x0082, 0x0081 and 0x0080 are the predefined static, edit and button classes
  // of an in-memory template; the prompt's height of 18 is the starting size that fitPrompt grows.
  dialog.item(SS_LEFT, 7, 7, 186, 18, promptId, 0x0082, L"");
  dialog.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 27, 186, 12, fieldId, 0x0081, L"");
  dialog.item(WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 45, 50, 14, IDOK, 0x0080, L"OK");
  dialog.item(WS_TABSTOP | BS_PUSHBUTTON, 143, 45, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  Prompt state{&prompt, initial, minimum, maximum};
  // Returns only after EndDialog; Cancel, closing the window, or a failure to create the dialog
  // (-1) all give nullopt.
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner,
                                                 promptProcedure, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return std::nullopt;
  return state.value;
}
