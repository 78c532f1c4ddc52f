// vagrel-validate: checks a plug-in against the host contract, each check in a child process of
// its own, so that a crash or a hang of the plug-in ends only that check. See usage below.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "check.h"
#include "child_main.h"
#include "child_process.h"
#include "host/common/exit_status.h"
#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/option_table.h"
#include "host/common/plugin_library.h"
#include "host/common/standard_streams.h"
#include "host/common/text.h"
#include "host/common/wine_windows.h"

namespace {

constexpr char usage[] =
    "usage: vagrel-validate PLUGIN.dll [--vagrel] [--check NAME[,NAME...]] [--seed N]\n"
    "                       [--stall-limit SECONDS]\n"
    "       vagrel-validate --list | --help\n";

struct Options {
  std::string plugin;
  bool vagrel = false;
  std::vector<std::string> checks;  // empty: every check of the levels asked for
  std::uint32_t seed = 0;
  bool seedGiven = false;
  int stallLimit = defaultStallSeconds;
  bool help = false;
  bool list = false;
  // In a child process.
  std::string childCheck;
  std::string reportPath;
  std::string progressName;
};

std::string checkNames() {
  std::string names;
  for (const Check& check : checkRegistry())
    names += (names.empty() ? "" : ", ") + std::string(check.name);
  return names;
}

void printList() {
  std::printf(
      "Contract checks (run by default; every correct plug-in of the host contract passes):\n");
  for (Level level : {Level::contract, Level::vagrel}) {
    if (level == Level::vagrel)
      std::printf("Vagrel's own checks (with --vagrel; vagrel.dll's own behaviour):\n");
    for (const Check& check : checkRegistry()) {
      if (check.level == level) std::printf("  %-16s %s\n", check.name, check.description.c_str());
    }
  }
}

void printHelp() {
  std::printf("%s\n", usage);
  std::printf(
      "Checks that PLUGIN.dll keeps the host contract (plugin/host_contract.h): each check runs\n"
      "in a process of its own and calls the plug-in's %s as a host does, answering any\n"
      "window it shows as a user would (Enter to confirm, Escape to cancel).\n\n"
      "  --vagrel           run Vagrel's own checks too (for vagrel.dll: its dialog, its paths\n"
      "                     against the oracle, its exports and version resource)\n"
      "  --check NAME,...   run only these checks\n"
      "  --seed N           repeat a run: the seed of its random choices (a whole number,\n"
      "                     0 to 4294967295); a new one each run by default\n"
      "  --stall-limit S    seconds without a call of the plug-in ending before a check counts\n"
      "                     as hung (default %d)\n"
      "  --list             list the checks\n"
      "  --help             this text\n\n",
      pluginEntryName, defaultStallSeconds);
  printList();
  std::printf(
      "\nEach check's line says PASS, FAIL (with the rule it broke), CRASH (with the module and\n"
      "offset, and the rule being checked), HANG or SKIP (with why). A check that fails, crashes\n"
      "or hangs is the plug-in's failure.\n%s",
      exitStatusHelp().c_str());
}

bool isCheck(const std::string& name) {
  const auto& registry = checkRegistry();
  return std::any_of(registry.begin(), registry.end(),
                     [&](const Check& check) { return name == check.name; });
}

const std::vector<Option<Options>>& options() {
  static const std::vector<Option<Options>> table = {
      {"--help", 0, "", [](const std::string*, Options& o) { return o.help = true; }},
      {"--list", 0, "", [](const std::string*, Options& o) { return o.list = true; }},
      {"--vagrel", 0, "", [](const std::string*, Options& o) { return o.vagrel = true; }},
      {"--check", 1, "the names of checks, separated by commas, of these: " + checkNames(),
       [](const std::string* v, Options& o) {
         for (std::size_t start = 0; start <= v[0].size();) {
           const std::size_t comma = std::min(v[0].find(',', start), v[0].size());
           o.checks.push_back(v[0].substr(start, comma - start));
           if (!isCheck(o.checks.back())) return false;
           start = comma + 1;
         }
         return true;
       }},
      {"--seed", 1, "a whole number from 0 to 4294967295",
       [](const std::string* v, Options& o) {
         const auto seed = parseWholeNumber(v[0], 0, 0xFFFFFFFF);
         if (seed) o.seed = static_cast<std::uint32_t>(*seed);
         return o.seedGiven = seed.has_value();
       }},
      {"--stall-limit", 1, "a whole number of seconds from 1 to 86400",
       [](const std::string* v, Options& o) {
         const auto seconds = parseWholeNumber(v[0], 1, 86400);
         if (seconds) o.stallLimit = static_cast<int>(*seconds);
         return seconds.has_value();
       }},
      // Between the validator and its child processes.
      {"--child", 1, "a check",
       [](const std::string* v, Options& o) { return isCheck(o.childCheck = v[0]); }, false},
      {"--report", 1, "a file",
       [](const std::string* v, Options& o) { return !(o.reportPath = v[0]).empty(); }, false},
      {"--progress", 1, "a name",
       [](const std::string* v, Options& o) { return !(o.progressName = v[0]).empty(); }, false},
  };
  return table;
}

std::string takePlugin(const std::string& word, Options& o) {
  if (!o.plugin.empty())
    return "one plug-in at a time: \"" + o.plugin + "\" and \"" + word + "\" were given";
  o.plugin = word;
  return {};
}

// Empty when the arguments are usable; otherwise what is wrong, naming the argument.
std::string readArguments(const std::vector<std::string>& args, Options& o) {
  if (std::string problem = readOptions<Options>(args, options(), "the validator", takePlugin, o);
      !problem.empty()) {
    return problem;
  }
  if (o.plugin.empty() && !o.help && !o.list) return "no plug-in file given: name the DLL to check";
  return {};
}

const char* outcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::pass: return "PASS";
    case Outcome::fail: return "FAIL";
    case Outcome::crash: return "CRASH";
    case Outcome::hang: return "HANG";
    case Outcome::skip: return "SKIP";
  }
  return "?";
}

// Whether a window can be made: without a display, under Wine, no window can, and no plug-in's
// dialog could be answered.
bool displayAvailable() {
  const HWND probe = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

// The checks asked for, in the registry's order: those named, or every check of the levels
// asked for.
std::vector<const Check*> checksAskedFor(const Options& options) {
  std::vector<const Check*> checks;
  for (const Check& check : checkRegistry()) {
    const bool named =
        std::find(options.checks.begin(), options.checks.end(), check.name) != options.checks.end();
    if (options.checks.empty() ? (check.level == Level::contract || options.vagrel) : named)
      checks.push_back(&check);
  }
  return checks;
}

// One check's lines: its verdict, its notes and table, and the command that repeats it.
void printReport(const Check& check, const CheckReport& report, const Options& options,
                 const std::string& pluginPath, double seconds) {
  std::string line = report.detail;
  const std::string& rule = report.rule.empty() ? report.checkingRule : report.rule;
  if (report.outcome == Outcome::fail && !report.rule.empty()) {
    line = "broke the rule \"" + report.rule + "\": " + report.detail;
  } else if ((report.outcome == Outcome::crash || report.outcome == Outcome::hang) &&
             !rule.empty()) {
    line = report.detail + "; while checking the rule \"" + rule + "\"";
  }
  std::printf("%-16s %-5s %s (%.1f s)\n", check.name, outcomeWord(report.outcome), line.c_str(),
              seconds);
  for (const std::string& note : report.notes) std::printf("    note: %s\n", note.c_str());
  for (const std::string& row : report.table) std::printf("    %s\n", row.c_str());
  if (report.outcome != Outcome::pass && report.outcome != Outcome::skip) {
    std::printf("    repeat: vagrel-validate %s --check %s --seed %u%s\n",
                fileNameOf(pluginPath).c_str(), check.name, options.seed,
                check.level == Level::vagrel ? " --vagrel" : "");
  }
  std::fflush(stdout);
}

// Runs the checks one after another, each in a child process, and prints the verdict.
int runChecks(const Options& options, const std::string& pluginPath) {
  const std::string self = narrow(moduleFile());
  std::printf("vagrel-validate %s: %s, seed %u (repeat with --seed %u)\n", pluginPath.c_str(),
              options.vagrel ? "the contract checks and Vagrel's own" : "the contract checks",
              options.seed, options.seed);
  std::fflush(stdout);
  int counts[outcomes] = {};
  std::vector<std::string> windows;
  for (const Check* check : checksAskedFor(options)) {
    const ULONGLONG start = GetTickCount64();
    const CheckReport report = runCheckInChild(
        {self, pluginPath, check->name, options.seed, options.vagrel, options.stallLimit});
    ++counts[static_cast<int>(report.outcome)];
    printReport(*check, report, options, pluginPath,
                static_cast<double>(GetTickCount64() - start) / 1000.0);
    for (const std::string& title : report.windowsShown) {
      if (std::find(windows.begin(), windows.end(), title) == windows.end())
        windows.push_back(title);
    }
    if (report.pluginUnusable) {
      std::printf("no further check can run on a plug-in that does not load with its entry\n");
      return exitPluginUnusable;
    }
  }
  std::string shown;
  for (const std::string& title : windows) shown += (shown.empty() ? "\"" : ", \"") + title + "\"";
  std::printf("windows the plug-in showed: %s\n", shown.empty() ? "none" : shown.c_str());
  const auto count = [&](Outcome outcome) { return counts[static_cast<int>(outcome)]; };
  const int failed = count(Outcome::fail) + count(Outcome::crash) + count(Outcome::hang);
  std::printf("verdict: %d checks, %d passed, %d skipped, %d failed (%d crashed, %d hung)\n",
              failed + count(Outcome::pass) + count(Outcome::skip), count(Outcome::pass),
              count(Outcome::skip), failed, count(Outcome::crash), count(Outcome::hang));
  return failed == 0 ? exitSuccess : exitPluginFailed;
}

}  // namespace

int wmain(int count, wchar_t** raw) {
  printLinesAsWritten();
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(raw[i]));
  Options options;
  const std::string problem = readArguments(args, options);
  if (!options.childCheck.empty()) {
    return runChild(options.plugin, options.childCheck, options.seed, options.vagrel,
                    options.reportPath, options.progressName);
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "vagrel-validate: %s\n%s(--help tells more)\n", problem.c_str(), usage);
    return exitArguments;
  }
  if (options.help || options.list) {
    options.help ? printHelp() : printList();
    return exitSuccess;
  }
  const std::wstring pluginPath = fullPath(widen(options.plugin));
  // A file that cannot load is told once, with why, before any check.
  if (const std::wstring why = PluginLibrary::problemWithFile(pluginPath, widen(options.plugin));
      !why.empty()) {
    const bool missing = GetFileAttributesW(pluginPath.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::fprintf(stderr, "vagrel-validate: %s%s\n", narrow(why).c_str(),
                 missing ? " (give the path of the plug-in's DLL, as seen from this folder)" : "");
    return exitPluginUnusable;
  }
  setWindowsManagedUnderWine(false);
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "vagrel-validate: no display: the checks call the plug-in as a host does and "
                 "answer its windows on a display. Run it through scripts/validate.sh, which "
                 "starts a virtual display when DISPLAY is not set, or set DISPLAY.\n");
    return exitProgramFailed;
  }
  if (!options.seedGiven)
    options.seed = static_cast<std::uint32_t>(std::time(nullptr)) ^ GetTickCount();
  return runChecks(options, narrow(pluginPath));
}
