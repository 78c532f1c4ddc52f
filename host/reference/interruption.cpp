#include "host/reference/interruption.h"

#include <windows.h>

#include "host/common/exit_status.h"
#include "host/common/standard_streams.h"

namespace {

enum class Stage { nothingWritten, writing, puttingInPlace, ended };

// Plain data that lives as long as the process: the handler may run while the process ends.
CRITICAL_SECTION lock;
Stage stage = Stage::nothingWritten;
std::atomic<bool> stop{false};
const std::string* line = nullptr;

constexpr wchar_t readyFileVariable[] = L"VAGREL_HOST_READY_FILE";

// Straight to the handle: the handler's thread may print while another holds the C library's
// stream.
void printLine() { writeStandard(StandardStream::error, "vagrel-host: " + *line + "\n"); }

BOOL WINAPI handler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  EnterCriticalSection(&lock);
  if (stage == Stage::nothingWritten) {
    // The process ends here, inside the lock, so that no other line can follow. It ends whole
    // and at once: ExitProcess from this thread would tear the process down while the run's
    // thread is still inside Wine's server calls, and under load Wine then ends the process on
    // its own error, with status 1 instead of this one.
    printLine();
    TerminateProcess(GetCurrentProcess(), exitInterrupted);
  }
  if (stage == Stage::writing) stop = true;
  LeaveCriticalSection(&lock);
  return TRUE;
}

// Whether the run was not interrupted; if so, it is now at `next`.
bool moveOnUnlessInterrupted(Stage next) {
  EnterCriticalSection(&lock);
  const bool may = !stop.load();
  if (may) stage = next;
  LeaveCriticalSection(&lock);
  return may;
}

void announceReady() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(readyFileVariable, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

namespace interruption {

void install(const std::string& text) {
  InitializeCriticalSection(&lock);
  line = new std::string(text);  // never freed: see above
  SetConsoleCtrlHandler(&handler, TRUE);
  announceReady();
}

void writingBegins() {
  EnterCriticalSection(&lock);
  stage = Stage::writing;
  LeaveCriticalSection(&lock);
}

const std::atomic<bool>* stopFlag() { return &stop; }

bool interrupted() { return stop.load(); }

bool mayPutInPlace() { return moveOnUnlessInterrupted(Stage::puttingInPlace); }

bool mayEnd() { return moveOnUnlessInterrupted(Stage::ended); }

int end() {
  printLine();
  return exitInterrupted;
}

}  // namespace interruption
