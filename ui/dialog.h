// A modal dialog made from a dialog template in its module's resources.
//
// The dialog's window is owned by its parent object's window. Its child objects are bound to
// the template's controls when the window is made; a transfer buffer, if set, flows into the
// controls before the dialog is first shown and out of them when the user confirms.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/allocation.h"
#include "ui/window.h"

class TDialog : public TWindow {
 public:
  TDialog(TWindow* parent, int resourceId, TModule* module);
  ~TDialog() override;

  void SetTransferBuffer(void* buffer) { transferBuffer_ = buffer; }

  // Runs the dialog until the user ends it: IDOK after the texts flowed out, IDCANCEL (Cancel,
  // Escape or a close request) with no transfer. -1 when the dialog cannot be made or run:
  // no module, no template, a control of the template missing, the dialog call failing.
  virtual int Execute();

  void Destroy(int result) override;

#ifdef VAGREL_FAULT_INJECTION
  // The test build can make the dialog object's allocation fail.
  static void* operator new(std::size_t size, NoThrow) noexcept;
  static void operator delete(void* object) noexcept;
#endif

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnInitDialog(HWND window);
  void OnCommand(int id);
  void TransferData(TransferDirection direction);
  void DetachTree();

  int resourceId_;
  void* transferBuffer_ = nullptr;
  bool running_ = false;
};
