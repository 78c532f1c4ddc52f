#include "host/common/plain_host_window.h"

namespace {

constexpr char windowClass[] = "VagrelPlainHost";

LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    auto* self = reinterpret_cast<PlainHostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && self->onAppMessage) return self->onAppMessage(wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

PlainHostWindow::PlainHostWindow(const char* title, RECT place) {
  WNDCLASSA windowClassInfo{};
  windowClassInfo.lpfnWndProc = plainProcedure;
  windowClassInfo.hInstance = GetModuleHandleA(nullptr);
  windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClassInfo.lpszClassName = windowClass;
  RegisterClassA(&windowClassInfo);  // fails harmlessly when an earlier window registered it
  window_ = CreateWindowA(windowClass, title, WS_OVERLAPPEDWINDOW, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                          windowClassInfo.hInstance, nullptr);
  if (window_ == nullptr) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

PlainHostWindow::~PlainHostWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

WNDPROC PlainHostWindow::procedure() { return plainProcedure; }
