#include "child_process.h"

#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "guarded_host.h"
#include "host/common/dialog_driver.h"
#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/plain_host_window.h"
#include "host/common/plugin_file.h"
#include "host/common/text.h"

namespace {

// --- the child's side ----------------------------------------------------------------------

HANDLE reportFile = INVALID_HANDLE_VALUE;
LONG volatile* progress = nullptr;  // shared with the parent, which watches it move
const char* ruleBeingChecked = hostrule::nothingEscapes;
std::vector<std::string> windowsReported;
constexpr UINT crashedExitCode = 3;

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::pass: return "pass";
    case Outcome::fail: return "fail";
    case Outcome::crash: return "crash";
    case Outcome::hang: return "hang";
    case Outcome::skip: return "skip";
  }
  return "crash";
}

// One report line: a key, a space, a text on one line.
void writeReport(const char* key, std::string text) {
  if (reportFile == INVALID_HANDLE_VALUE) return;
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string line = std::string(key) + " " + text + "\n";
  DWORD written = 0;
  WriteFile(reportFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string hex(std::uintptr_t value, int digits = 8) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << std::setw(digits) << std::setfill('0') << value;
  return out.str();
}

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
    case 0xC0000409: return "stack buffer overrun";
    case 0x20474343: return "C++ exception (GCC)";
    case 0xE06D7363: return "C++ exception (Visual C++)";
    default: return "exception";
  }
}

// "vagrel.dll+0x1A2B": the module an address lies in and the offset from its base.
std::string whereInModules(std::uintptr_t address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module)) {
    return hex(address) + " (in no module)";
  }
  return narrow(fileNameOf(moduleFile(module))) + "+" +
         hex(address - reinterpret_cast<std::uintptr_t>(module), 4);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const auto at = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  std::string detail = std::string(exceptionName(record.ExceptionCode)) + " (" +
                       hex(record.ExceptionCode) + ") at " + whereInModules(at);
  const char* rule = ruleBeingChecked;
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    const ULONG_PTR address = record.ExceptionInformation[1];
    detail += std::string(kind == 1   ? ", writing "
                          : kind == 8 ? ", executing "
                                      : ", reading ") +
              hex(address);
    if (const auto place = GuardedHost::placeOf(address)) {
      detail += std::string(" in ") + place->what;
      if (place->rule != nullptr) rule = place->rule;
    }
  }
  writeReport("outcome", "crash");
  writeReport("rule", rule);
  writeReport("detail", detail);
  TerminateProcess(GetCurrentProcess(), crashedExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
  writeReport("outcome", "crash");
  writeReport("rule", hostrule::nothingEscapes);
  writeReport("detail", "abort() was called: an exception or a fatal error inside the call");
  TerminateProcess(GetCurrentProcess(), crashedExitCode);
}

const Check* findCheck(const std::string& name) {
  for (const Check& check : checkRegistry()) {
    if (name == check.name) return &check;
  }
  return nullptr;
}

void reportVerdict(const Verdict& verdict) {
  for (const std::string& row : verdict.table) writeReport("table", row);
  writeReport("outcome", outcomeName(verdict.outcome));
  if (verdict.rule != nullptr) writeReport("rule", verdict.rule);
  writeReport("detail", verdict.detail);
}

// --- the parent's side ---------------------------------------------------------------------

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

Outcome outcomeNamed(const std::string& name) {
  for (Outcome o : {Outcome::pass, Outcome::fail, Outcome::crash, Outcome::hang, Outcome::skip}) {
    if (name == outcomeName(o)) return o;
  }
  return Outcome::crash;
}

// Reads the child's report; false when it gave no outcome.
bool readReport(const std::string& path, CheckReport& report) {
  std::ifstream in(path);
  std::string line;
  bool outcomeGiven = false;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "outcome") {
      // The first outcome stands: a crash handler writes one after the check's own, never
      // before it, since the process ends there.
      if (!outcomeGiven) report.outcome = outcomeNamed(text);
      outcomeGiven = true;
    } else if (key == "rule") {
      report.rule = text;
    } else if (key == "checking") {
      report.checkingRule = text;
    } else if (key == "detail") {
      report.detail = text;
    } else if (key == "table") {
      report.table.push_back(text);
    } else if (key == "note") {
      report.notes.push_back(text);
    } else if (key == "shown") {
      report.windowsShown.push_back(text);
    } else if (key == "unusable") {
      report.pluginUnusable = true;
    }
  }
  return outcomeGiven;
}

}  // namespace

Verdict pass(std::string detail) { return {Outcome::pass, nullptr, std::move(detail), {}}; }
Verdict fail(const char* rule, std::string detail) {
  return {Outcome::fail, rule, std::move(detail), {}};
}
Verdict skip(std::string why) { return {Outcome::skip, nullptr, std::move(why), {}}; }

void reportNote(const std::string& line) { writeReport("note", line); }

void checking(const char* rule) {
  ruleBeingChecked = rule;
  writeReport("checking", rule);
}

void reportProgress() {
  if (progress != nullptr) InterlockedIncrement(progress);
}

void reportPluginUnusable() { writeReport("unusable", ""); }

std::optional<Verdict> loadPlugin(CheckContext& context, const char* unloadableRule,
                                  const std::string& which, bool firstLoad) {
  checking(unloadableRule);
  LoadProblem problem;
  context.plugin =
      PluginLibrary::load(widen(context.pluginPath), problem, widen(context.moduleName));
  reportProgress();
  if (context.plugin) return std::nullopt;
  const bool noEntry = problem.stage == LoadProblem::Stage::entry;
  if (firstLoad || noEntry) reportPluginUnusable();
  const char* rule = noEntry ? hostrule::exportsEntry : unloadableRule;
  return fail(rule, (which.empty() ? "" : which + " failed: ") + narrow(problem.sentence));
}

void reportWindowShown(const std::string& title) {
  if (std::find(windowsReported.begin(), windowsReported.end(), title) != windowsReported.end())
    return;
  windowsReported.push_back(title);
  writeReport("shown", title);
}

int runChild(const std::string& pluginPath, const std::string& checkName, std::uint32_t seed,
             bool vagrel, const std::string& reportPath, const std::string& progressName) {
  reportFile = CreateFileA(reportPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(onUnhandledException);
  if (HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, progressName.c_str())) {
    progress = static_cast<LONG volatile*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
  }
  std::signal(SIGABRT, onAbort);

  const Check* check = findCheck(checkName);
  if (check == nullptr) {
    reportVerdict(fail(nullptr, "validator error: no check named " + checkName));
    return 1;
  }
  CheckContext context;
  context.pluginPath = pluginPath;
  context.moduleName = fileNameOf(pluginPath);
  context.seed = seed;
  context.vagrel = vagrel;
  PlainHostWindow hostWindow(L"Validator host", {10, 10, 650, 490});
  context.window = &hostWindow;
  context.hostWindow = hostWindow.handle();
  DialogDriver driver(L"");
  context.driver = &driver;
  if (!check->loadsPluginItself) {
    if (const auto verdict = loadPlugin(context, hostrule::importsWhatXpHas)) {
      reportVerdict(*verdict);
      return 1;
    }
    checking(hostrule::nothingEscapes);
  }
  const Verdict verdict = check->run(context);
  reportVerdict(verdict);
  // The plug-in stays loaded: its unloading is the lifecycle check's matter.
  return verdict.outcome == Outcome::pass || verdict.outcome == Outcome::skip ? 0 : 1;
}

CheckReport runCheckInChild(const ChildRequest& request) {
  CheckReport report;
  char tempDir[MAX_PATH] = {};
  char reportPath[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tempDir);
  GetTempFileNameA(tempDir, "vvc", 0, reportPath);
  const std::string progressName =
      "vagrel-validate-" + std::to_string(GetCurrentProcessId()) + "-" + request.check;
  const ProgressCounter counter(progressName);
  std::string commandLine = "\"" + request.self + "\" \"" + request.pluginPath + "\" --child " +
                            request.check + " --seed " + std::to_string(request.seed) +
                            " --report \"" + reportPath + "\" --progress " + progressName +
                            (request.vagrel ? " --vagrel" : "");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = widen(commandLine);
  if (counter.get() == nullptr ||
      !CreateProcessW(widen(request.self).c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    DeleteFileA(reportPath);
    report.outcome = Outcome::fail;
    report.detail = "validator error: no child process could be started (" +
                    narrow(systemMessage(GetLastError())) + ")";
    return report;
  }
  LONG seen = *counter.get();
  ULONGLONG lastMove = GetTickCount64();
  DWORD waited = WAIT_TIMEOUT;
  while ((waited = WaitForSingleObject(process.hProcess, 250)) == WAIT_TIMEOUT) {
    if (*counter.get() != seen) {
      seen = *counter.get();
      lastMove = GetTickCount64();
    } else if (GetTickCount64() - lastMove > static_cast<ULONGLONG>(request.stallLimit) * 1000U) {
      break;
    }
  }
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 10000);
    readReport(reportPath, report);
    report.outcome = Outcome::hang;
    report.detail = "no call of the plug-in ended for " + std::to_string(request.stallLimit) +
                    " s, after " + std::to_string(seen) +
                    " calls; the child process was ended (a slower machine: --stall-limit)";
  } else {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (!readReport(reportPath, report) ||
        (exitCode != 0 && (report.outcome == Outcome::pass || report.outcome == Outcome::skip))) {
      report.outcome = Outcome::crash;
      report.detail = "the process ended with code " + hex(exitCode) + " and no verdict";
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileA(reportPath);
  return report;
}
