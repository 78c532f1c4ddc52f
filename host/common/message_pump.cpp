/*
 * Runs the thread's message queue in three ways: drain it now, drain it for a while, or block
 * until WM_QUIT. All three go through dispatch, where an accelerator key becomes a command instead
 * of an ordinary message.
 */
#include "host/common/message_pump.h"

namespace {

void dispatch(MSG& message, HWND window, HACCEL accelerators) {
  if (accelerators != nullptr && TranslateAcceleratorW(window, accelerators, &message) != 0) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

void pumpMessages(HWND window, HACCEL accelerators) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) dispatch(message, window, accelerators);
}

void pumpMessagesFor(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
    pumpMessages();
    Sleep(10);
  }
}

int runMessageLoop(HWND window, HACCEL accelerators) {
  MSG message{};
  BOOL got = 0;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) dispatch(message, window, accelerators);
  // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 on error, which becomes
  // 1.
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}
