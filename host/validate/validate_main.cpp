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
#include "child_process.h"
#include "host/common/plugin_file.h"
#include "host/common/standard_streams.h"
#include "host/common/text.h"
#include "host/common/wine_windows.h"

namespace {

constexpr int exitPassed = 0;
constexpr int exitFailed = 1;
constexpr int exitArguments = 2;
constexpr int exitCannotCheck = 3;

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
      if (check.level == level) std::printf("  %-16s %s\n", check.name, check.description);
    }
  }
}

void printHelp() {
  std::printf("%s\n", usage);
  std::printf(
      "Checks that PLUGIN.dll keeps the host contract (plugin/host_contract.h): each check runs\n"
      "in a process of its own and calls the plug-in's _Xmodeler as a host does, answering any\n"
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
      defaultStallSeconds);
  printList();
  std::printf(
      "\nEach check's line says PASS, FAIL (with the rule it broke), CRASH (with the module and\n"
      "offset, and the rule being checked), HANG or SKIP (with why). Exit status: 0 when no check\n"
      "failed, 1 when one did, 2 for wrong arguments, 3 when the plug-in cannot be checked at\n"
      "all (the file cannot load, or there is no display).\n");
}

// A whole number in [lowest, highest], all of the text.
bool parseNumber(const std::string& text, unsigned long long lowest, unsigned long long highest,
                 unsigned long long& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  if (text.size() > 12) return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return value >= lowest && value <= highest;
}

// Empty when the arguments are usable; otherwise what is wrong, naming the argument.
std::string parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options.help = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--vagrel") {
      options.vagrel = true;
    } else if (arg == "--check") {
      const char* names = value();
      if (names == nullptr) return "--check needs the name of a check; the checks: " + checkNames();
      std::string list = names;
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        const auto& registry = checkRegistry();
        if (std::none_of(registry.begin(), registry.end(),
                         [&](const Check& c) { return name == c.name; })) {
          return "--check: there is no check \"" + name + "\"; the checks: " + checkNames();
        }
        options.checks.push_back(name);
        start = comma + 1;
      }
    } else if (arg == "--seed") {
      const char* text = value();
      unsigned long long seed = 0;
      if (text == nullptr || !parseNumber(text, 0, 0xFFFFFFFFULL, seed)) {
        return std::string("--seed takes a whole number from 0 to 4294967295") +
               (text != nullptr ? std::string(", not \"") + text + "\"" : "");
      }
      options.seed = static_cast<std::uint32_t>(seed);
      options.seedGiven = true;
    } else if (arg == "--stall-limit") {
      const char* text = value();
      unsigned long long seconds = 0;
      if (text == nullptr || !parseNumber(text, 1, 86400, seconds)) {
        return std::string("--stall-limit takes a whole number of seconds from 1 to 86400") +
               (text != nullptr ? std::string(", not \"") + text + "\"" : "");
      }
      options.stallLimit = static_cast<int>(seconds);
    } else if (arg == "--child" && i + 1 < argc) {
      options.childCheck = argv[++i];
    } else if (arg == "--report" && i + 1 < argc) {
      options.reportPath = argv[++i];
    } else if (arg == "--progress" && i + 1 < argc) {
      options.progressName = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option " + arg +
             "; the options: --vagrel, --check, --seed, --stall-limit, --list, --help";
    } else if (options.plugin.empty()) {
      options.plugin = arg;
    } else {
      return "one plug-in at a time: \"" + options.plugin + "\" and \"" + arg + "\" were given";
    }
  }
  if (options.plugin.empty() && !options.help && !options.list)
    return "no plug-in file given: name the DLL to check";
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

std::string fileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

int main(int argc, char** argv) {
  printLinesAsWritten();
  Options options;
  const std::string problem = parse(argc, argv, options);
  if (!options.childCheck.empty()) {
    return runChild(options.plugin, options.childCheck, options.seed, options.vagrel,
                    options.reportPath, options.progressName);
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "vagrel-validate: %s\n%s(--help tells more)\n", problem.c_str(), usage);
    return exitArguments;
  }
  if (options.help) {
    printHelp();
    return exitPassed;
  }
  if (options.list) {
    printList();
    return exitPassed;
  }

  char fullPlugin[MAX_PATH] = {};
  GetFullPathNameA(options.plugin.c_str(), MAX_PATH, fullPlugin, nullptr);
  const std::string pluginPath = fullPlugin;
  // A file that cannot load is told once, with why, before any check.
  const std::wstring notLoadable = problemBeforeLoading(widen(pluginPath));
  if (!notLoadable.empty()) {
    const bool missing = GetFileAttributesA(pluginPath.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::fprintf(stderr, "vagrel-validate: %s %s%s\n", options.plugin.c_str(),
                 narrow(notLoadable).c_str(),
                 missing ? " (give the path of the plug-in's DLL, as seen from this folder)" : "");
    return exitCannotCheck;
  }
  setWindowsManagedUnderWine(false);
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "vagrel-validate: no display: the checks call the plug-in as a host does and "
                 "answer its windows on a display. Run it through scripts/validate.sh, which "
                 "starts a virtual display when DISPLAY is not set, or set DISPLAY.\n");
    return exitCannotCheck;
  }
  if (!options.seedGiven)
    options.seed = static_cast<std::uint32_t>(std::time(nullptr)) ^ GetTickCount();

  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::printf("vagrel-validate %s: %s, seed %u (repeat with --seed %u)\n", pluginPath.c_str(),
              options.vagrel ? "the contract checks and Vagrel's own" : "the contract checks",
              options.seed, options.seed);
  std::fflush(stdout);

  int counts[5] = {};
  std::vector<std::string> windows;
  for (const Check& check : checkRegistry()) {
    const bool named =
        std::find(options.checks.begin(), options.checks.end(), check.name) != options.checks.end();
    if (options.checks.empty() ? (check.level == Level::vagrel && !options.vagrel) : !named)
      continue;
    const ULONGLONG start = GetTickCount64();
    const CheckReport report = runCheckInChild(
        {self, pluginPath, check.name, options.seed, options.vagrel, options.stallLimit});
    ++counts[static_cast<int>(report.outcome)];
    std::string line = report.detail;
    const std::string& rule = report.rule.empty() ? report.checkingRule : report.rule;
    if (report.outcome == Outcome::fail && !report.rule.empty()) {
      line = "broke the rule \"" + report.rule + "\": " + report.detail;
    } else if ((report.outcome == Outcome::crash || report.outcome == Outcome::hang) &&
               !rule.empty()) {
      line = report.detail + "; while checking the rule \"" + rule + "\"";
    }
    std::printf("%-16s %-5s %s (%.1f s)\n", check.name, outcomeWord(report.outcome), line.c_str(),
                static_cast<double>(GetTickCount64() - start) / 1000.0);
    for (const std::string& note : report.notes) std::printf("    note: %s\n", note.c_str());
    for (const std::string& row : report.table) std::printf("    %s\n", row.c_str());
    if (report.outcome != Outcome::pass && report.outcome != Outcome::skip) {
      std::printf("    repeat: vagrel-validate %s --check %s --seed %u%s\n",
                  fileName(pluginPath).c_str(), check.name, options.seed,
                  check.level == Level::vagrel ? " --vagrel" : "");
    }
    for (const std::string& title : report.windowsShown) {
      if (std::find(windows.begin(), windows.end(), title) == windows.end())
        windows.push_back(title);
    }
    std::fflush(stdout);
    if (report.pluginUnusable) {
      std::printf("no further check can run on a plug-in that does not load with its entry\n");
      return exitCannotCheck;
    }
  }
  std::string shown;
  for (const std::string& title : windows) shown += (shown.empty() ? "\"" : ", \"") + title + "\"";
  std::printf("windows the plug-in showed: %s\n", shown.empty() ? "none" : shown.c_str());
  const int failed = counts[static_cast<int>(Outcome::fail)] +
                     counts[static_cast<int>(Outcome::crash)] +
                     counts[static_cast<int>(Outcome::hang)];
  std::printf("verdict: %d checks, %d passed, %d skipped, %d failed (%d crashed, %d hung)\n",
              counts[0] + counts[1] + counts[2] + counts[3] + counts[4],
              counts[static_cast<int>(Outcome::pass)], counts[static_cast<int>(Outcome::skip)],
              failed, counts[static_cast<int>(Outcome::crash)],
              counts[static_cast<int>(Outcome::hang)]);
  return failed == 0 ? exitPassed : exitFailed;
}
