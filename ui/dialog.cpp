/*
 * Runs a modal dialog from a resource template and binds the object tree to the window only for
 * that run. Execute passes `this` through DialogBoxParamA to DialogProcedure, which routes
 * messages to HandleMessage. Initialization binds the children and fills the controls, IDOK copies
 * the texts back out, and after the run every object drops its handle.
 */
#include "ui/dialog.h"

#include <cstdlib>

#include "ui/fault_injection.h"
#include "ui/module.h"

namespace {
const char* const dialogResourceType =
    MAKEINTRESOURCEA(5);  // RT_DIALOG, whatever the character set
constexpr INT_PTR failed = -1;
}  // namespace

TDialog::TDialog(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, module), resourceId_(resourceId) {}

TDialog::~TDialog() = default;

#ifdef VAGREL_FAULT_INJECTION
void* TDialog::operator new(std::size_t size, NoThrow) noexcept {
  return faultInjected("dialog-construct") ? nullptr : std::malloc(size);
}

void TDialog::operator delete(void* object) noexcept { std::free(object); }
#endif

// During the modal run the window must be ended with EndDialog, which makes DialogBoxParamA return
// `result`; at any other time the base class handles it.
void TDialog::Destroy(int result) {
  if (running_ && GetHandle() != nullptr) {
    EndDialog(GetHandle(), result);
    return;
  }
  TWindow::Destroy(result);
}

int TDialog::Execute() {
  TModule* module = GetModule();
  if (module == nullptr || module->GetHandle() == nullptr) return failed;
  HINSTANCE instance = module->GetHandle();
  const char* templateName = MAKEINTRESOURCEA(resourceId_);
  if (FindResourceA(instance, templateName, dialogResourceType) == nullptr) return failed;
  if (faultInjected("dialog-run")) return failed;

  // Without a parent object the dialog has no owner window.
  HWND owner = GetParentObject() != nullptr ? GetParentObject()->GetHandle() : nullptr;
  // Set before the call so that a Destroy made from inside a message ends the modal loop.
  running_ = true;
  const INT_PTR result = DialogBoxParamA(instance, templateName, owner, &TDialog::DialogProcedure,
                                         reinterpret_cast<LPARAM>(this));
  running_ = false;
  DetachTree();
  // 0 means the owner was not a window, -1 any other failure of the call or of ours inside it;
  // the dialog itself ends only with IDOK or IDCANCEL.
  return result == IDOK || result == IDCANCEL ? static_cast<int>(result) : static_cast<int>(failed);
}

INT_PTR CALLBACK TDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The lParam of WM_INITDIALOG is the `this` passed to DialogBoxParamA; messages that arrive
  // before it find zero and get default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
  auto* dialog = reinterpret_cast<TDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  if (message == WM_INITDIALOG) dialog->Attach(window);
  return dialog->HandleMessage(message, wParam, lParam);
}

INT_PTR TDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // A child that cannot bind ends the run with -1, which Execute reports as a failure.
      if (!OnInitDialog(GetHandle())) EndDialog(GetHandle(), failed);
      return TRUE;  // the system puts the focus in the first tab stop
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return TRUE;
    case WM_CLOSE: EndDialog(GetHandle(), IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

bool TDialog::OnInitDialog(HWND window) {
  for (TWindow* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->SetupInParent(window)) return false;
  }
  if (faultInjected("dialog-init")) return false;
  // Runs only after every child is bound, so each edit already has its control.
  TransferData(TransferDirection::intoControls);
  return true;
}

void TDialog::OnCommand(int id) {
  if (id == IDOK) {
    // The texts are read out while the controls still exist, before EndDialog.
    TransferData(TransferDirection::outOfControls);
    EndDialog(GetHandle(), faultInjected("dialog-transfer-out") ? failed : IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(GetHandle(), IDCANCEL);
  }
}

// Children take consecutive fields in creation order: transferring edits with limits 20 and 30 use
// offsets 0 and 20.
void TDialog::TransferData(TransferDirection direction) {
  if (transferBuffer_ == nullptr) return;
  auto* field = static_cast<std::byte*>(transferBuffer_);
  for (TWindow* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    field += child->Transfer(field, direction);
  }
}

// The windows are gone once the modal run has returned; the objects stay until deleted.
void TDialog::DetachTree() {
  for (TWindow* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->Destroy(IDCANCEL);
  }
  Detach();
}
