// Ctrl-C during a headless run, which is SIGINT under Wine (and SIGTERM, which scripts/run.sh
// passes on as Ctrl-C). Before the files are written the run just ends; while they are written,
// each write after it fails and the run removes what it wrote; once they are being put in place,
// the run finishes. Whatever the moment, the result folder is left whole.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

class RunInterruption {
 public:
  // `kept` ends the message: what became of the folder. One at a time in a process.
  explicit RunInterruption(std::string kept);
  ~RunInterruption();
  RunInterruption(const RunInterruption&) = delete;
  RunInterruption& operator=(const RunInterruption&) = delete;

  // True from the interruption on, for the writes to stop.
  const std::atomic<bool>* stopFlag() const { return &stop_; }
  bool interrupted() const { return stop_.load(); }
  void writingBegins();
  // False when the run was interrupted; otherwise from now on an interruption waits for it.
  bool mayPutInPlace();
  // Says so and returns the exit status.
  int end() const;

 private:
  enum class Stage { before, writing, puttingInPlace };
  static BOOL WINAPI handler(DWORD event);

  static inline RunInterruption* current = nullptr;
  std::string kept_;
  CRITICAL_SECTION lock_;
  Stage stage_ = Stage::before;
  std::atomic<bool> stop_{false};
};
