// A plain top-level window that stands for a host's main window: the owner of a plug-in's
// dialog in the tests, the benchmarks and the validator. It draws nothing and sets no cursor of
// its own; a WM_APP message goes to its handler, if it has one, on the thread that made it.
#pragma once

#include <windows.h>

#include <functional>

class PlainHostWindow {
 public:
  explicit PlainHostWindow(const char* title, RECT place = {200, 150, 680, 510});
  ~PlainHostWindow();
  PlainHostWindow(const PlainHostWindow&) = delete;
  PlainHostWindow& operator=(const PlainHostWindow&) = delete;

  // Null when the window could not be made: without a display, for one.
  HWND handle() const { return window_; }
  // The window's procedure, which a call of a plug-in must leave in place.
  static WNDPROC procedure();

  std::function<LRESULT(WPARAM, LPARAM)> onAppMessage;

 private:
  HWND window_ = nullptr;
};
