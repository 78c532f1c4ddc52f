// Window objects: a tree of C++ objects standing for Win32 windows.
//
// A window object made with a parent belongs to that parent: deleting a window object first
// asks each child to destroy its window, then deletes the child (which deletes its own
// children). The alias form stands for a window that somebody else created; it never destroys,
// subclasses or otherwise changes that window.
//
// The layer lives inside a host's process and is loaded and unloaded with the plug-in, so it
// uses no C++ run-time library beyond the language itself: no exceptions, no containers.
// Objects are made with new (noThrow) and failures are reported as results.
#pragma once

#include <windows.h>

#include <cstddef>

class TModule;

class TWindow {
 public:
  // Alias form: stands for `window` without owning it, for as long as the object lives.
  TWindow(HWND window, TModule* module);
  virtual ~TWindow();

  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND GetHandle() const { return handle_; }
  TWindow* GetParentObject() const { return parent_; }
  TModule* GetModule() const { return module_; }

  // Children in creation order.
  TWindow* FirstChild() const { return firstChild_; }
  TWindow* NextSibling() const { return nextSibling_; }

  // Asks the window to go away; called on every child before the child is deleted. An alias
  // never destroys the window it stands for.
  virtual void Destroy(int result);

  enum class TransferDirection { intoControls, outOfControls };
  // Moves this object's share of a transfer buffer and returns how many bytes it used; objects
  // that take no part in transfer use none.
  virtual std::size_t Transfer(void* buffer, TransferDirection direction);

  // Called on each child when the parent's window has been made, in creation order; false when
  // the child cannot be bound to it.
  virtual bool SetupInParent(HWND parentWindow);

 protected:
  // Child form: the window itself is made later, by the object or by its parent.
  TWindow(TWindow* parent, TModule* module);

  void Attach(HWND window);
  void Detach();

 private:
  void Unlink();

  HWND handle_ = nullptr;
  TWindow* parent_ = nullptr;
  TModule* module_ = nullptr;
  bool alias_ = false;
  TWindow* firstChild_ = nullptr;
  TWindow* lastChild_ = nullptr;
  TWindow* previousSibling_ = nullptr;
  TWindow* nextSibling_ = nullptr;
  TWindow* nextAttached_ = nullptr;  // the layer's table of objects whose windows exist
  bool attached_ = false;

  friend TWindow* GetWindowPtr(HWND window, const TModule* application);
};

// The live window object attached to `window`, or null. A non-null `application` limits the
// answer to window objects of that module.
TWindow* GetWindowPtr(HWND window, const TModule* application);
