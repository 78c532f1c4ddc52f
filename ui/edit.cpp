#include "ui/edit.h"

#include <cstring>
#include <string>

#include "ui/dialog.h"
#include "ui/ui_error.h"

TEdit::TEdit(TDialog* parent, int id, unsigned textLimit, TModule* module)
    : TWindow(parent, module), id_(id), textLimit_(textLimit) {}

TEdit::~TEdit() = default;

// The control belongs to the dialog's window and goes with it; the object only lets go.
void TEdit::Destroy(int) { Detach(); }

void TEdit::SetupInParent(HWND dialogWindow) {
  HWND control = GetDlgItem(dialogWindow, id_);
  if (control == nullptr) {
    throw TUiError("the dialog template has no control " + std::to_string(id_));
  }
  Attach(control);
  if (textLimit_ > 0) SendMessageA(control, EM_LIMITTEXT, textLimit_ - 1, 0);
}

std::size_t TEdit::Transfer(void* buffer, TransferDirection direction) {
  if (!transferEnabled_ || textLimit_ == 0) return 0;
  char* field = static_cast<char*>(buffer);
  if (GetHandle() != nullptr) {
    if (direction == TransferDirection::intoControls) {
      // The field need not be closed within its bytes; the control must not read past them.
      std::string text(field, strnlen(field, textLimit_));
      SetWindowTextA(GetHandle(), text.c_str());
    } else {
      // Writes at most textLimit - 1 characters and a closing zero.
      const int copied = GetWindowTextA(GetHandle(), field, static_cast<int>(textLimit_));
      field[copied > 0 ? copied : 0] = '\0';
    }
  }
  return textLimit_;
}
