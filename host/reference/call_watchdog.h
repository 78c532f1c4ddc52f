// A plug-in that never returns would hold the headless host forever: past the time limit the
// process ends with a message instead.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

class CallWatchdog {
 public:
  // Watches from now on for `seconds`; `kept` ends the message: what became of the folder.
  CallWatchdog(int seconds, std::string kept);
  // The call returned.
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // The plug-in showed its dialog, which the message then need not deny.
  void dialogSeen() { dialogSeen_ = true; }

 private:
  static DWORD WINAPI watch(void* self);

  int seconds_;
  std::string kept_;
  HANDLE returned_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> dialogSeen_{false};
};
