/*
 * Makes and shows a standard overlapping window with the system's window colour as background, and
 * sends WM_APP to onAppMessage when set, all else to default handling.
 */
#include "host/common/plain_host_window.h"

PlainHostWindow::PlainHostWindow(const wchar_t* title, RECT place) {
  const WindowClass kind{L"VagrelPlainHost", nullptr, nullptr,
                         reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)};
  // Leaves the window unshown when creation fails.
  if (!createWindow(kind, title, WS_OVERLAPPEDWINDOW, place)) return;
  ShowWindow(handle(), SW_SHOW);
  UpdateWindow(handle());
}

LRESULT PlainHostWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP && onAppMessage) return onAppMessage(wParam, lParam);
  return defaultHandling(message, wParam, lParam);
}
