/*
 * Turns an unhandled structured exception or an abort() in the child into a crash verdict that
 * names what went wrong. reportCrashes installs the handlers and has to run before the plug-in is
 * called. When an exception reaches the filter, it builds a line from the exception record: its
 * name and code, the module and offset of the faulting instruction, and for an access violation
 * the kind of access and the address. GuardedHost::placeOf can then name the guarded page that was
 * hit and the rule it stands for. endAsCrashed writes the verdict through reportVerdict and ends
 * the process at once.
 */
#include "crash_report.h"

#include <windows.h>

#include <csignal>
#include <iomanip>
#include <sstream>

#include "check_report.h"
#include "guarded_host.h"
#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/text.h"

namespace {

// How the crashed child ends; the parent goes by its report, not by this.
constexpr UINT crashedExitCode = 3;
// Exceptions that have no name in the system's headers.
constexpr DWORD stackBufferOverrun = 0xC0000409;  // the /GS check's fast fail
constexpr DWORD gccException = 0x20474343;        // "GCC", thrown by GCC's unwinder
constexpr DWORD visualCppException = 0xE06D7363;  // ".msc"
// ExceptionInformation[0] of an access violation.
constexpr ULONG_PTR writing = 1;
// Any other value, 0 among them, is reported as a read.
constexpr ULONG_PTR executing = 8;

// A code outside the list gets the generic name; the numeric code is printed beside it in either
// case.
const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    case EXCEPTION_IN_PAGE_ERROR: return "page that could not be read in";
    case stackBufferOverrun: return "stack buffer overrun";
    case gccException: return "C++ exception (GCC)";
    case visualCppException: return "C++ exception (Visual C++)";
    default: return "exception";
  }
}

// "vagrel.dll+0x1A2B": the module an address lies in and the offset from its base.
std::string whereInModules(std::uintptr_t address) {
  HMODULE module = nullptr;
  // FROM_ADDRESS takes the pointer as an address inside a module, and UNCHANGED_REFCOUNT leaves
  // nothing to free afterwards. An address in no loaded image makes the call fail.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(address), &module)) {
    return hexText(address) + " (in no module)";
  }
  // The module handle is its base address, so the difference is the offset. With at least 4
  // digits, an offset of 0x1A2B prints as "+0x1A2B".
  return narrow(fileNameOf(moduleFile(module))) + "+" +
         hexText(address - reinterpret_cast<std::uintptr_t>(module), 4);
}

// The verdict is written before the process is terminated, because termination runs no destructors
// or exit handlers after it. The endless sleep keeps the function from returning, as [[noreturn]]
// requires.
[[noreturn]] void endAsCrashed(const char* rule, std::string detail) {
  reportVerdict({Outcome::crash, rule, std::move(detail), {}});
  TerminateProcess(GetCurrentProcess(), crashedExitCode);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const auto at = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  std::string detail = std::string(exceptionName(record.ExceptionCode)) + " (" +
                       hexText(record.ExceptionCode) + ") at " + whereInModules(at);
  // The rule under check is the default; a hit on a guarded page whose place names a rule replaces
  // it.
  const char* rule = ruleBeingChecked();
  // The access kind and address are read only when the record carries both parameters.
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    const ULONG_PTR address = record.ExceptionInformation[1];
    detail += std::string(kind == writing     ? ", writing "
                          : kind == executing ? ", executing "
                                              : ", reading ") +
              hexText(address);
    // placeOf is static, so the handler can use it without a GuardedHost object.
    if (const auto place = GuardedHost::placeOf(address)) {
      detail += std::string(" in ") + place->what;
      if (place->rule != nullptr) rule = place->rule;
    }
  }
  // The filter never returns, so no other handler and no system error report gets to run.
  endAsCrashed(rule, detail);
}

// Every abort() is charged to hostrule::nothingEscapes, whatever rule is being checked at that
// moment.
void onAbort(int) {
  endAsCrashed(hostrule::nothingEscapes,
               "abort() was called: an exception or a fatal error inside the call");
}

}  // namespace

void reportCrashes() {
  // These flags keep the system from showing a message box for a critical error, a fault or a
  // failed file open, so the child cannot sit waiting for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(onUnhandledException);
  std::signal(SIGABRT, onAbort);
}

// The width applies only to the value, after the "0x" prefix, and a longer value prints in full.
// For example, 0x1A2B with 8 digits gives "0x00001A2B", and with 4 digits gives "0x1A2B".
std::string hexText(std::uintptr_t value, int digits) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << std::setw(digits) << std::setfill('0') << value;
  return out.str();
}
