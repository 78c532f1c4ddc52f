#include "host/reference/number_prompt.h"

#include <cerrno>
#include <cwchar>

#include "host/common/dialog_template.h"

namespace {

constexpr int promptId = 100;
constexpr int fieldId = numberPromptFieldId;

struct Prompt {
  const std::wstring* text;
  std::int64_t value;
};

INT_PTR CALLBACK promptProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      prompt = reinterpret_cast<Prompt*>(lParam);
      SetDlgItemTextW(dialog, promptId, prompt->text->c_str());
      SetDlgItemTextW(dialog, fieldId, std::to_wstring(prompt->value).c_str());
      return TRUE;  // the focus goes to the field, its text selected
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        wchar_t text[64] = {};
        GetDlgItemTextW(dialog, fieldId, text, 64);
        if (const auto number = parseWholeNumber(text)) {
          prompt->value = *number;
          EndDialog(dialog, IDOK);
        } else {
          MessageBeep(MB_ICONWARNING);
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

std::optional<std::int64_t> parseWholeNumber(const std::wstring& text) {
  if (text.empty() || text.find_first_not_of(L"-0123456789") != std::wstring::npos)
    return std::nullopt;
  wchar_t* end = nullptr;
  errno = 0;
  const long long value = std::wcstoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> askWholeNumber(HWND owner, const std::wstring& title,
                                           const std::wstring& prompt, std::int64_t initial) {
  DialogTemplate dialog(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 200, 66,
                        title.c_str(), 8, L"MS Shell Dlg");
  dialog.item(SS_LEFT, 7, 7, 186, 18, promptId, 0x0082, L"");
  dialog.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 27, 186, 12, fieldId, 0x0081, L"");
  dialog.item(WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 45, 50, 14, IDOK, 0x0080, L"OK");
  dialog.item(WS_TABSTOP | BS_PUSHBUTTON, 143, 45, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  Prompt state{&prompt, initial};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner,
                                                 promptProcedure, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return std::nullopt;
  return state.value;
}
