// The one window procedure of the host programs' windows, the BaseWindow<T> of the Win32
// samples: a window is made for an object of a class derived from WindowBase, WM_NCCREATE keeps
// the object in the window's user data, and every message from then on goes to the object's
// `handleMessage`, which hands each message that matters to a handler of its own and the rest to
// `defaultHandling`.
#pragma once

#include <windows.h>

// How a kind of window looks where its own painting does not reach.
struct WindowClass {
  const wchar_t* name;
  HCURSOR cursor = nullptr;  // none: the window sets no cursor of its own
  HICON icon = nullptr;
  HBRUSH background = nullptr;
};

template <class Window>
class WindowBase {
 public:
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // Null before the window is made, when it could not be made, and once it is destroyed.
  HWND handle() const { return window_; }
  // The procedure of every window of this kind, which a call of a plug-in must leave in place.
  static WNDPROC procedure() { return &WindowBase::route; }

 protected:
  WindowBase() = default;
  // The window goes with its object; the object hears nothing of it any more.
  ~WindowBase() {
    if (window_ == nullptr) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }

  // Registers the class the first time and makes the window for this object; false when Windows
  // refuses either. `parent` HWND_MESSAGE makes a window that only receives messages.
  bool createWindow(const WindowClass& kind, const wchar_t* title, DWORD style, RECT place,
                    HWND parent = nullptr, HMENU menu = nullptr) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    if (!GetClassInfoExW(instance, kind.name, &info)) {
      info.lpfnWndProc = &WindowBase::route;
      info.hInstance = instance;
      info.hCursor = kind.cursor;
      info.hIcon = kind.icon;
      info.hbrBackground = kind.background;
      info.lpszClassName = kind.name;
      if (RegisterClassExW(&info) == 0) return false;
    }
    return CreateWindowExW(0, kind.name, title, style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent, menu,
                           instance, this) != nullptr;
  }

  LRESULT defaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window_, message, wParam, lParam);
  }

 private:
  static LRESULT CALLBACK route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self =
          static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      self->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = static_cast<Window*>(self)->handleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
    }
    return result;
  }

  HWND window_ = nullptr;
};
