/*
 * A second thread waits on a manual-reset event for the time limit. The destructor sets the event
 * and joins the thread, so a call that returns in time ends the watch quietly. When the wait runs
 * out and interruption::mayEnd allows it, the thread prints which windows the plug-in showed and
 * ends the whole process with exitTimedOut.
 */
#include "host/reference/call_watchdog.h"

#include <utility>

#include "host/reference/headless_messages.h"
#include "host/reference/interruption.h"

namespace {
constexpr DWORD millisecondsPerSecond = 1000;
}  // namespace

CallWatchdog::CallWatchdog(int seconds, std::string kept)
    : seconds_(seconds),
      kept_(std::move(kept)),
      returned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, &CallWatchdog::watch, this, 0, nullptr);
}

CallWatchdog::~CallWatchdog() {
  SetEvent(returned_);
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  CloseHandle(returned_);
}

void CallWatchdog::windowShown(const std::string& title) {
  const std::lock_guard<std::mutex> hold(shownLock_);
  // The lock is needed because the watch thread may read the titles while they grow; two windows
  // read "a", then "b".
  shown_ += (shown_.empty() ? "\"" : ", then \"") + title + "\"";
}

DWORD WINAPI CallWatchdog::watch(void* self) {
  auto* dog = static_cast<CallWatchdog*>(self);
  if (WaitForSingleObject(dog->returned_, static_cast<DWORD>(dog->seconds_) *
                                              millisecondsPerSecond) == WAIT_OBJECT_0 ||
      !interruption::mayEnd())
    return 0;
  std::string shown;
  {
    const std::lock_guard<std::mutex> hold(dog->shownLock_);
    shown = dog->shown_.empty() ? "it showed no window" : "it showed " + dog->shown_;
  }
  printError("the plug-in did not return within " + std::to_string(dog->seconds_) + " s (" + shown +
             "); " + dog->kept_);
  // Whole and at once, for the same reason as an interruption (interruption.cpp).
  TerminateProcess(GetCurrentProcess(), exitTimedOut);
  return 0;
}
