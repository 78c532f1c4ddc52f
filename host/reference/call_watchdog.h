// A plug-in that never returns would hold the headless host forever: past the time limit the
// process ends with a message instead.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

class CallWatchdog {
 public:
  // Watches from now on for `seconds`; `kept` ends the message: what became of the folder.
  CallWatchdog(int seconds, std::string kept);
  // The call returned.
  ~CallWatchdog();
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // The plug-in showed a window, which the message then names.
  void windowShown(const std::string& title);

 private:
  static DWORD WINAPI watch(void* self);

  int seconds_;
  std::string kept_;
  HANDLE returned_;
  HANDLE thread_ = nullptr;
  std::mutex shownLock_;
  std::string shown_;  // the titles of the windows shown, as the message names them
};
