// An edit control of a dialog template, bound to its control by id when the dialog's window
// is made. In a transfer it moves one field of `textLimit` bytes: at most textLimit - 1
// characters and a closing zero.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/window.h"

class TDialog;

class TEdit : public TWindow {
 public:
  // With a null module the edit takes its dialog's.
  TEdit(TDialog* parent, int id, unsigned textLimit, TModule* module = nullptr);
  ~TEdit() override;

  void EnableTransfer() { transferEnabled_ = true; }

  void Destroy(int result) override;
  std::size_t Transfer(void* buffer, TransferDirection direction) override;
  bool SetupInParent(HWND dialogWindow) override;

 private:
  int id_;
  unsigned textLimit_;
  bool transferEnabled_ = false;
};
