// A plain top-level window that stands for a host's main window: the owner of a plug-in's
// dialog in the tests, the benchmarks and the validator. It draws nothing and sets no cursor of
// its own; a WM_APP message goes to its handler, if it has one, on the thread that made it.
#pragma once

#include <windows.h>

#include <functional>

#include "host/common/window_base.h"

class PlainHostWindow : public WindowBase<PlainHostWindow> {
 public:
  // handle() is null when the window could not be made: without a display, for one.
  explicit PlainHostWindow(const wchar_t* title, RECT place = {200, 150, 680, 510});

  std::function<LRESULT(WPARAM, LPARAM)> onAppMessage;

 private:
  friend class WindowBase<PlainHostWindow>;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
};
