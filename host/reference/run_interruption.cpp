/*
 * Tracks the run's stage under a critical section, so the console handler can end the process at
 * once, set the stop flag, or let the putting in place finish. The constructor registers the
 * handler and sets current, which the handler reads; the destructor undoes both.
 */
#include "host/reference/run_interruption.h"

#include <utility>

#include "host/reference/headless_messages.h"

RunInterruption::RunInterruption(std::string kept) : kept_(std::move(kept)) {
  InitializeCriticalSection(&lock_);
  current = this;
  SetConsoleCtrlHandler(&RunInterruption::handler, TRUE);
}

RunInterruption::~RunInterruption() {
  SetConsoleCtrlHandler(&RunInterruption::handler, FALSE);
  current = nullptr;
  DeleteCriticalSection(&lock_);
}

void RunInterruption::writingBegins() {
  EnterCriticalSection(&lock_);
  stage_ = Stage::writing;
  LeaveCriticalSection(&lock_);
}

bool RunInterruption::mayPutInPlace() {
  EnterCriticalSection(&lock_);
  // Reading stop_ and moving on under one lock means a Ctrl-C either came earlier and is seen
  // here, or comes later and only returns TRUE.
  const bool may = !stop_.load();
  if (may) stage_ = Stage::puttingInPlace;
  LeaveCriticalSection(&lock_);
  return may;
}

int RunInterruption::end() const {
  printError("interrupted; " + kept_);
  return exitInterrupted;
}

BOOL WINAPI RunInterruption::handler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RunInterruption& self = *current;
  EnterCriticalSection(&self.lock_);
  if (self.stage_ == Stage::before) {
    // Nothing of this run is on disk: the process ends here, inside the lock.
    printError("interrupted; " + self.kept_);
    ExitProcess(exitInterrupted);
  }
  if (self.stage_ == Stage::writing) self.stop_ = true;
  LeaveCriticalSection(&self.lock_);
  return TRUE;
}
