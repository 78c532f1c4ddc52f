#include "ui/dialog.h"

#include <cstddef>
#include <string>

#include "ui/fault_injection.h"
#include "ui/module.h"
#include "ui/ui_error.h"

namespace {
const char* const dialogResourceType = MAKEINTRESOURCEA(5);  // RT_DIALOG, whatever the character set
}  // namespace

TDialog::TDialog(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, module), resourceId_(resourceId) {
  injectFault("dialog-construct");
}

TDialog::~TDialog() = default;

void TDialog::Destroy(int result) {
  if (running_ && GetHandle() != nullptr) {
    EndDialog(GetHandle(), result);
    return;
  }
  TWindow::Destroy(result);
}

int TDialog::Execute() {
  TModule* module = GetModule();
  if (module == nullptr || module->GetHandle() == nullptr) {
    throw TUiError("the dialog has no module to take its template from");
  }
  HINSTANCE instance = module->GetHandle();
  const char* templateName = MAKEINTRESOURCEA(resourceId_);
  if (FindResourceA(instance, templateName, dialogResourceType) == nullptr) {
    throw TUiError("dialog template " + std::to_string(resourceId_) + " is missing");
  }
  injectFault("dialog-run");

  HWND owner = GetParentObject() != nullptr ? GetParentObject()->GetHandle() : nullptr;
  failure_ = nullptr;
  running_ = true;
  const INT_PTR result =
      DialogBoxParamA(instance, templateName, owner, &TDialog::DialogProcedure,
                      reinterpret_cast<LPARAM>(this));
  running_ = false;
  DetachTree();

  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
  // 0 means the owner was not a window, -1 any other failure; the dialog itself ends only
  // with IDOK or IDCANCEL.
  if (result != IDOK && result != IDCANCEL) {
    throw TUiError("the dialog could not be run (result " + std::to_string(result) + ")");
  }
  return static_cast<int>(result);
}

INT_PTR CALLBACK TDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
  auto* dialog = reinterpret_cast<TDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  // An exception must not unwind through the system's frames: keep it, end the dialog and
  // let Execute raise it on the caller's side.
  try {
    if (message == WM_INITDIALOG) dialog->Attach(window);
    return dialog->HandleMessage(message, wParam, lParam);
  } catch (...) {
    dialog->failure_ = std::current_exception();
    EndDialog(window, -1);
    return TRUE;
  }
}

INT_PTR TDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(GetHandle());
      return TRUE;  // the system puts the focus in the first tab stop
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(GetHandle(), IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void TDialog::OnInitDialog(HWND window) {
  for (TWindow* child : Children()) child->SetupInParent(window);
  injectFault("dialog-init");
  TransferData(TransferDirection::intoControls);
}

void TDialog::OnCommand(int id) {
  if (id == IDOK) {
    TransferData(TransferDirection::outOfControls);
    injectFault("dialog-transfer-out");
    EndDialog(GetHandle(), IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(GetHandle(), IDCANCEL);
  }
}

void TDialog::TransferData(TransferDirection direction) {
  if (transferBuffer_ == nullptr) return;
  auto* field = static_cast<std::byte*>(transferBuffer_);
  for (TWindow* child : Children()) field += child->Transfer(field, direction);
}

// The windows are gone once the modal run has returned; the objects stay until deleted.
void TDialog::DetachTree() {
  for (TWindow* child : Children()) child->Destroy(IDCANCEL);
  Detach();
}
