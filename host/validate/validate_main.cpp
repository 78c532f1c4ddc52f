// vagrel-validate PLUGIN.dll [--check NAME] [--seed N] [--stall-limit SECONDS]
//
// Runs every check (or the one named) in a child process of its own, so that a crash or a
// hang of the plug-in ends only that check, and prints one line per check. Exits 0 only when
// every check passed.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "guarded_host.h"
#include "host/common/dialog_driver.h"
#include "host/common/wine_windows.h"
#include "validator.h"

namespace {

HANDLE reportFile = INVALID_HANDLE_VALUE;
LONG volatile* progress = nullptr;  // shared with the parent, which watches it move
constexpr UINT crashedExitCode = 3;

struct Options {
  std::string plugin;
  std::string check;       // empty: all
  std::string childCheck;  // set in a child process
  std::string reportPath;
  std::string progressName;  // the child's progress counter, shared with the parent
  std::uint32_t seed = 0;
  bool seedGiven = false;
  int stallLimit = defaultStallSeconds;  // seconds without progress before a check counts as hung
};

std::string hex(std::uintptr_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << value;
  return out.str();
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  std::string line = "crash: exception " + hex(record.ExceptionCode) + " at " +
                     hex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    const ULONG_PTR address = record.ExceptionInformation[1];
    line += std::string(kind == 1   ? ", writing "
                        : kind == 8 ? ", executing "
                                    : ", reading ") +
            hex(address);
    const std::string where = GuardedHost::describeAddress(address);
    if (!where.empty()) line += " in " + where;
  }
  reportLine(line);
  TerminateProcess(GetCurrentProcess(), crashedExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
  reportLine("crash: abort() was called (an exception or a fatal error inside the call)");
  TerminateProcess(GetCurrentProcess(), crashedExitCode);
}

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP && hostWindowAppMessage != nullptr)
    return hostWindowAppMessage(wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHostWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = hostWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "VagrelValidatorHost";
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);
  const HWND window =
      CreateWindowA("VagrelValidatorHost", "Validator host", WS_OVERLAPPEDWINDOW, 10, 10, 640, 480,
                    nullptr, nullptr, windowClass.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return window;
}

int runChild(const Options& options) {
  reportFile = CreateFileA(options.reportPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(onUnhandledException);
  if (HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, options.progressName.c_str())) {
    progress = static_cast<LONG volatile*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
  }
  std::signal(SIGABRT, onAbort);

  const Check* check = nullptr;
  for (std::size_t i = 0; i < checkCount(); ++i) {
    if (options.childCheck == checks()[i].name) check = &checks()[i];
  }
  if (check == nullptr) {
    reportLine("verdict: fail unknown check");
    return 1;
  }
  CheckContext context;
  context.pluginPath = options.plugin;
  context.seed = options.seed;
  context.hostWindow = createHostWindow();
  DialogDriver driver;
  context.driver = &driver;
  if (!check->loadsPluginItself) {
    context.plugin = LoadLibraryA(options.plugin.c_str());
    if (context.plugin == nullptr) {
      reportLine("verdict: fail cannot load " + options.plugin + " (error " +
                 std::to_string(GetLastError()) + ")");
      return 1;
    }
    context.entry = reinterpret_cast<XmodelerEntry>(
        reinterpret_cast<void*>(GetProcAddress(context.plugin, "_Xmodeler")));
    if (context.entry == nullptr) {
      reportLine("verdict: fail no export _Xmodeler");
      return 1;
    }
  }
  const Verdict verdict = check->run(context);
  for (const std::string& row : verdict.table) reportLine("table: " + row);
  reportLine(std::string("verdict: ") + (verdict.pass ? "pass " : "fail ") + verdict.detail);
  // The plug-in stays loaded: its unloading is the lifecycle check's matter.
  return verdict.pass ? 0 : 1;
}

// The check's line; its table, if it wrote one, goes to `table`.
std::string readReport(const std::string& path, std::vector<std::string>& table) {
  std::ifstream in(path);
  std::string line, crash, verdict, notes;
  while (std::getline(in, line)) {
    if (line.rfind("table: ", 0) == 0) {
      table.push_back(line.substr(7));
    } else if (line.rfind("verdict: ", 0) == 0) {
      verdict = line.substr(9);
    } else if (line.rfind("crash: ", 0) == 0) {
      crash = line.substr(7);
    } else if (!line.empty()) {
      notes += (notes.empty() ? "" : "; ") + line;
    }
  }
  if (!crash.empty()) return "CRASHED " + crash + (notes.empty() ? "" : " [" + notes + "]");
  if (verdict.rfind("pass ", 0) == 0)
    return "PASS " + verdict.substr(5) + (notes.empty() ? "" : " [" + notes + "]");
  if (verdict.rfind("fail ", 0) == 0)
    return "FAIL " + verdict.substr(5) + (notes.empty() ? "" : " [" + notes + "]");
  return {};
}

// A counter the child moves on after every call of the plug-in, in memory both processes map.
class ProgressCounter {
 public:
  explicit ProgressCounter(const std::string& name)
      : mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                    name.c_str())),
        value_(mapping_ != nullptr ? static_cast<LONG volatile*>(MapViewOfFile(
                                         mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)))
                                   : nullptr) {}
  ~ProgressCounter() {
    if (value_ != nullptr) UnmapViewOfFile(const_cast<LONG*>(value_));
    if (mapping_ != nullptr) CloseHandle(mapping_);
  }
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;
  LONG volatile* get() const { return value_; }

 private:
  HANDLE mapping_;
  LONG volatile* value_;
};

// Runs one check in a child process; the line to print, and the check's table under it. A
// check takes as long as it takes on a loaded machine; it counts as hung when it makes no
// progress for the stall limit.
std::string runCheckInChild(const Options& options, const Check& check, const std::string& self,
                            std::vector<std::string>& table) {
  char tempDir[MAX_PATH] = {};
  char reportPath[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tempDir);
  GetTempFileNameA(tempDir, "vvc", 0, reportPath);
  const std::string progressName =
      "vagrel-validate-" + std::to_string(GetCurrentProcessId()) + "-" + check.name;
  const ProgressCounter counter(progressName);
  std::string commandLine = "\"" + self + "\" \"" + options.plugin + "\" --child " + check.name +
                            " --seed " + std::to_string(options.seed) + " --report \"" +
                            reportPath + "\"" + " --progress " + progressName;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  if (counter.get() == nullptr ||
      !CreateProcessA(self.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    DeleteFileA(reportPath);
    return "FAIL the validator could not start a child process (error " +
           std::to_string(GetLastError()) + ")";
  }
  LONG seen = *counter.get();
  ULONGLONG lastMove = GetTickCount64();
  DWORD waited = WAIT_TIMEOUT;
  while ((waited = WaitForSingleObject(process.hProcess, 250)) == WAIT_TIMEOUT) {
    if (*counter.get() != seen) {
      seen = *counter.get();
      lastMove = GetTickCount64();
    } else if (GetTickCount64() - lastMove > static_cast<ULONGLONG>(options.stallLimit) * 1000U) {
      break;
    }
  }
  std::string line;
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 10000);
    line = "HUNG no progress for " + std::to_string(options.stallLimit) + " s after " +
           std::to_string(seen) + " calls, the child process was ended";
  } else {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    line = readReport(reportPath, table);
    if (line.empty() || (exitCode != 0 && line.rfind("PASS", 0) == 0)) {
      line = "CRASHED the child process ended with code " + hex(exitCode) + " and no verdict";
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileA(reportPath);
  return line;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--check" && hasValue) {
      options.check = argv[++i];
    } else if (arg == "--seed" && hasValue) {
      options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
      options.seedGiven = true;
    } else if (arg == "--stall-limit" && hasValue) {
      options.stallLimit = std::atoi(argv[++i]);
      if (options.stallLimit < 1) return false;
    } else if (arg == "--child" && hasValue) {
      options.childCheck = argv[++i];
    } else if (arg == "--report" && hasValue) {
      options.reportPath = argv[++i];
    } else if (arg == "--progress" && hasValue) {
      options.progressName = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.plugin.empty()) {
      options.plugin = arg;
    } else {
      return false;
    }
  }
  return !options.plugin.empty();
}

}  // namespace

LRESULT (*hostWindowAppMessage)(WPARAM, LPARAM) = nullptr;

void reportProgress() {
  if (progress != nullptr) InterlockedIncrement(progress);
}

void reportLine(const std::string& line) {
  if (reportFile == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(reportFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: vagrel-validate PLUGIN.dll [--check NAME] [--seed N] [--stall-limit SECONDS]\n"
        "checks:");
    for (std::size_t i = 0; i < checkCount(); ++i) std::fprintf(stderr, " %s", checks()[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!options.childCheck.empty()) return runChild(options);
  setWindowsManagedUnderWine(false);

  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  char fullPlugin[MAX_PATH] = {};
  GetFullPathNameA(options.plugin.c_str(), MAX_PATH, fullPlugin, nullptr);
  options.plugin = fullPlugin;
  if (!options.seedGiven)
    options.seed = static_cast<std::uint32_t>(std::time(nullptr)) ^ GetTickCount();
  std::printf("vagrel-validate %s, seed %u (repeat with --seed %u)\n", options.plugin.c_str(),
              options.seed, options.seed);
  std::fflush(stdout);

  int run = 0, failed = 0;
  for (std::size_t i = 0; i < checkCount(); ++i) {
    const Check& check = checks()[i];
    if (!options.check.empty() && options.check != check.name) continue;
    ++run;
    const ULONGLONG start = GetTickCount64();
    std::vector<std::string> table;
    const std::string line = runCheckInChild(options, check, self, table);
    if (line.rfind("PASS", 0) != 0) ++failed;
    std::printf("%-16s %s (%.1f s)\n", check.name, line.c_str(),
                static_cast<double>(GetTickCount64() - start) / 1000.0);
    for (const std::string& row : table) std::printf("    %s\n", row.c_str());
    std::fflush(stdout);
  }
  if (run == 0) {
    std::printf("no check named %s\n", options.check.c_str());
    return 2;
  }
  std::printf("%d of %d checks failed\n", failed, run);
  return failed == 0 ? 0 : 1;
}
