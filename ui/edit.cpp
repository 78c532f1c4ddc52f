#include "ui/edit.h"

#include <cstring>

#include "ui/dialog.h"

TEdit::TEdit(TDialog* parent, int id, unsigned textLimit, TModule* module)
    : TWindow(parent, module), id_(id), textLimit_(textLimit) {}

TEdit::~TEdit() = default;

// The control belongs to the dialog's window and goes with it; the object only lets go.
void TEdit::Destroy(int) { Detach(); }

bool TEdit::SetupInParent(HWND dialogWindow) {
  HWND control = GetDlgItem(dialogWindow, id_);
  if (control == nullptr) return false;
  Attach(control);
  if (textLimit_ > 0) SendMessageA(control, EM_LIMITTEXT, textLimit_ - 1, 0);
  return true;
}

std::size_t TEdit::Transfer(void* buffer, TransferDirection direction) {
  if (!transferEnabled_ || textLimit_ == 0) return 0;
  char* field = static_cast<char*>(buffer);
  if (GetHandle() != nullptr) {
    if (direction == TransferDirection::intoControls) {
      // The field need not be closed within its bytes; the control must not read past them.
      char text[256];
      const std::size_t length =
          strnlen(field, sizeof text - 1 < textLimit_ ? sizeof text - 1 : textLimit_);
      std::memcpy(text, field, length);
      text[length] = '\0';
      SetWindowTextA(GetHandle(), text);
    } else {
      // Writes at most textLimit - 1 characters and a closing zero.
      const int copied = GetWindowTextA(GetHandle(), field, static_cast<int>(textLimit_));
      field[copied > 0 ? copied : 0] = '\0';
    }
  }
  return textLimit_;
}
