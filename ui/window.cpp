#include "ui/window.h"

#include <algorithm>
#include <map>

#include "ui/module.h"

namespace {

// Handle to window object, for the objects whose windows exist. Windows may belong to any
// thread of the process, so the table is locked.
SRWLOCK registryLock = SRWLOCK_INIT;
std::map<HWND, TWindow*>& registry() {
  static std::map<HWND, TWindow*> table;
  return table;
}

class RegistryGuard {
 public:
  RegistryGuard() { AcquireSRWLockExclusive(&registryLock); }
  ~RegistryGuard() { ReleaseSRWLockExclusive(&registryLock); }
  RegistryGuard(const RegistryGuard&) = delete;
  RegistryGuard& operator=(const RegistryGuard&) = delete;
};

}  // namespace

TWindow::TWindow(HWND window, TModule* module) : module_(module), alias_(true) {
  Attach(window);
}

TWindow::TWindow(TWindow* parent, TModule* module)
    : parent_(parent), module_(module != nullptr || parent == nullptr ? module : parent->module_) {
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

TWindow::~TWindow() {
  // Later children may depend on earlier ones, so they go first.
  while (!children_.empty()) {
    TWindow* child = children_.back();
    children_.pop_back();
    child->parent_ = nullptr;
    child->Destroy(IDCANCEL);
    delete child;
  }
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  Detach();
}

void TWindow::Destroy(int) {
  if (!alias_ && handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
  Detach();
}

std::size_t TWindow::Transfer(void*, TransferDirection) { return 0; }

void TWindow::SetupInParent(HWND) {}

void TWindow::Attach(HWND window) {
  Detach();
  handle_ = window;
  if (window == nullptr) return;
  RegistryGuard guard;
  registry()[window] = this;
}

void TWindow::Detach() {
  if (handle_ == nullptr) return;
  {
    RegistryGuard guard;
    auto& table = registry();
    const auto found = table.find(handle_);
    // Another object may have taken the handle over since; its entry is not ours to remove.
    if (found != table.end() && found->second == this) table.erase(found);
  }
  handle_ = nullptr;
}

TWindow* GetWindowPtr(HWND window, const TModule* application) {
  if (window == nullptr) return nullptr;
  RegistryGuard guard;
  const auto& table = registry();
  const auto found = table.find(window);
  if (found == table.end()) return nullptr;
  if (application != nullptr && found->second->GetModule() != application) return nullptr;
  return found->second;
}
