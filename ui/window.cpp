#include "ui/window.h"

#include "ui/module.h"

namespace {

// Objects whose windows exist, most recently attached first. The layer runs only on the thread
// that called the plug-in, so the table takes no lock. A call has a handful of such objects at
// most.
TWindow* firstAttached = nullptr;

}  // namespace

TWindow::TWindow(HWND window, TModule* module) : module_(module), alias_(true) { Attach(window); }

TWindow::TWindow(TWindow* parent, TModule* module)
    : parent_(parent), module_(module != nullptr || parent == nullptr ? module : parent->module_) {
  if (parent_ == nullptr) return;
  previousSibling_ = parent_->lastChild_;
  if (previousSibling_ != nullptr) {
    previousSibling_->nextSibling_ = this;
  } else {
    parent_->firstChild_ = this;
  }
  parent_->lastChild_ = this;
}

TWindow::~TWindow() {
  // Later children may depend on earlier ones, so they go first.
  while (lastChild_ != nullptr) {
    TWindow* child = lastChild_;
    child->Unlink();
    child->Destroy(IDCANCEL);
    delete child;
  }
  Unlink();
  Detach();
}

void TWindow::Unlink() {
  if (parent_ == nullptr) return;
  if (previousSibling_ != nullptr) {
    previousSibling_->nextSibling_ = nextSibling_;
  } else {
    parent_->firstChild_ = nextSibling_;
  }
  if (nextSibling_ != nullptr) {
    nextSibling_->previousSibling_ = previousSibling_;
  } else {
    parent_->lastChild_ = previousSibling_;
  }
  parent_ = previousSibling_ = nextSibling_ = nullptr;
}

void TWindow::Destroy(int) {
  if (!alias_ && handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
  Detach();
}

std::size_t TWindow::Transfer(void*, TransferDirection) { return 0; }

bool TWindow::SetupInParent(HWND) { return true; }

void TWindow::Attach(HWND window) {
  Detach();
  handle_ = window;
  if (window == nullptr) return;
  nextAttached_ = firstAttached;
  firstAttached = this;
  attached_ = true;
}

void TWindow::Detach() {
  if (attached_) {
    for (TWindow** link = &firstAttached; *link != nullptr; link = &(*link)->nextAttached_) {
      if (*link == this) {
        *link = nextAttached_;
        break;
      }
    }
    nextAttached_ = nullptr;
    attached_ = false;
  }
  handle_ = nullptr;
}

TWindow* GetWindowPtr(HWND window, const TModule* application) {
  if (window == nullptr) return nullptr;
  // The most recent attachment wins: an object that took a handle over stands for it now.
  for (TWindow* object = firstAttached; object != nullptr; object = object->nextAttached_) {
    if (object->handle_ != window) continue;
    if (application != nullptr && object->GetModule() != application) return nullptr;
    return object;
  }
  return nullptr;
}
