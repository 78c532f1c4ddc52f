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
#include "host/common/command_words.h"
#include "host/common/exit_status.h"
#include "host/common/file_paths.h"
#include "host/common/option_table.h"
#include "host/common/plugin_file.h"
#include "host/common/plugin_library.h"
#include "host/common/standard_streams.h"
#include "host/common/text.h"
#include "host/common/wine_windows.h"
#include "junit_report.h"
#include "run_report.h"

namespace {

constexpr char usage[] =
    "usage: vagrel-validate PLUGIN.dll [--strict] [--vagrel] [--check NAME[,NAME...]]\n"
    "                       [--seed N] [--stall-limit SECONDS] [--junit FILE]\n"
    "       vagrel-validate --list | --help\n";

struct Options {
  std::string plugin;
  bool vagrel = false;
  bool strict = false;
  std::vector<std::string> checks;  // empty: every check of the levels asked for
  std::uint32_t seed = 0;
  bool seedGiven = false;
  int stallLimit = defaultStallSeconds;
  std::string junit;  // the JUnit file to write, as typed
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
      "  --strict           fail a breach of good practice too, which otherwise only warns\n"
      "  --vagrel           run Vagrel's own checks too (for vagrel.dll: its dialog, its paths\n"
      "                     against the oracle, its exports and version resource); implies\n"
      "                     --strict\n"
      "  --check NAME,...   run only these checks\n"
      "  --seed N           repeat a run: the seed of its random choices (a whole number,\n"
      "                     0 to 4294967295); a new one each run by default\n"
      "  --stall-limit S    seconds without a call of the plug-in ending before a check counts\n"
      "                     as hung (default %d)\n"
      "  --junit FILE       also write each check's outcome, rule, message, the command that\n"
      "                     repeats it and its time to FILE, as JUnit XML for a CI system\n"
      "  --list             list the checks\n"
      "  --help             this text\n\n",
      pluginEntryName, defaultStallSeconds);
  printList();
  std::printf(
      "\nEach check's line says PASS, WARN (with the good practice it broke), FAIL (with the\n"
      "rule it broke), CRASH (with the module and offset, and the rule being checked), HANG,\n"
      "SKIP (with why) or ERROR (the validator's own failure, never the plug-in's). A check\n"
      "that fails, crashes or hangs is the plug-in's failure; one that warns is not, unless\n"
      "--strict. A line but a pass or a skip ends with the command that repeats the check.\n%s",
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
      {"--strict", 0, "", [](const std::string*, Options& o) { return o.strict = true; }},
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
      {"--junit", 1, "the path of a file to write the checks' outcomes to (JUnit XML)",
       [](const std::string* v, Options& o) { return !(o.junit = v[0]).empty(); }},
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

// Whether a window can be made: without a display, under Wine, no window can, and no plug-in's
// dialog could be answered.
bool displayAvailable() {
  const HWND probe = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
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

// Text for the user: through the console when there is one, so that a path in any language
// shows as typed.
void say(StandardStream stream, const std::string& text) { writeStandard(stream, text + "\n"); }

// The script that started the validator, as the user typed it, names itself here.
constexpr wchar_t scriptVariable[] = L"VAGREL_VALIDATE_SCRIPT";

// How the user runs a check again, from the folder the run started in: through the script that
// started the validator, as typed; under Wine, this program through wine; on Windows, this
// program as typed.
RepeatStyle repeatStyle(const std::wstring& typedProgram) {
  if (const wchar_t* script = _wgetenv(scriptVariable); script != nullptr && *script != L'\0')
    return {"bash " + shellWord(narrow(script)), true};
  if (runningUnderWine()) {
    if (const std::wstring path = hostSystemPath(moduleFile()); !path.empty())
      return {"wine " + shellWord(narrow(path)), true};
  }
  return {windowsWord(narrow(typedProgram)), false};
}

// The options that make a check run as it did.
std::vector<std::string> repeatedOptions(const Options& options) {
  std::vector<std::string> words;
  if (options.vagrel) words.push_back("--vagrel");
  if (options.strict && !options.vagrel) words.push_back("--strict");
  if (options.stallLimit != defaultStallSeconds) {
    words.push_back("--stall-limit");
    words.push_back(std::to_string(options.stallLimit));
  }
  return words;
}

// Writes the JUnit file, if one was asked for, with `xml`; false, having said why, when it
// cannot be written.
bool writeJUnit(const Options& options, const std::string& xml) {
  if (options.junit.empty()) return true;
  const HANDLE file = CreateFileW(widen(options.junit).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool done =
      file != INVALID_HANDLE_VALUE &&
      WriteFile(file, xml.data(), static_cast<DWORD>(xml.size()), &written, nullptr) &&
      written == xml.size();
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!done) {
    say(StandardStream::error, "vagrel-validate: the JUnit file \"" + options.junit +
                                   "\" could not be written: " + narrow(systemMessage(error)) +
                                   " (give a file in a folder that exists and may be written)");
  }
  return done;
}

// Runs the checks one after another, each in a child process, and prints the verdict.
int runChecks(const Options& options, const std::string& pluginPath, const RepeatStyle& style) {
  const std::string self = narrow(moduleFile());
  say(StandardStream::output,
      "vagrel-validate " + options.plugin + ": " +
          (options.vagrel ? "the contract checks and Vagrel's own" : "the contract checks") + ", " +
          (options.strict || options.vagrel ? "good practice held strictly"
                                            : "good practice warns (--strict fails it)") +
          ", seed " + std::to_string(options.seed) + " (repeat with --seed " +
          std::to_string(options.seed) + ")");
  RunReport report;
  std::vector<CheckRun> runs;
  std::vector<std::string> windows;
  for (const Check* check : checksAskedFor(options)) {
    const ULONGLONG start = GetTickCount64();
    CheckRun run;
    run.check = check->name;
    run.report = runCheckInChild({self, pluginPath, check->name, options.seed, options.vagrel,
                                  options.strict || options.vagrel, options.stallLimit});
    run.seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    run.repeat =
        repeatCommand(style, options.plugin, check->name, options.seed, repeatedOptions(options));
    std::string lines;
    for (const std::string& line : report.linesOf(run)) lines += line + "\n";
    writeStandard(StandardStream::output, lines);
    for (const std::string& title : run.report.windowsShown) {
      if (std::find(windows.begin(), windows.end(), title) == windows.end())
        windows.push_back(title);
    }
    runs.push_back(std::move(run));
    if (runs.back().report.pluginUnusable) {
      say(StandardStream::output,
          "no further check can run on a plug-in that does not load with its entry");
      writeJUnit(options, junitXml(options.plugin, runs));
      return exitPluginUnusable;
    }
  }
  std::string shown;
  for (const std::string& title : windows) shown += (shown.empty() ? "\"" : ", \"") + title + "\"";
  say(StandardStream::output,
      "windows the plug-in showed: " + (shown.empty() ? std::string("none") : shown));
  say(StandardStream::output, verdictLine(runs));
  const ExitStatus status = exitStatusOf(runs);
  if (!writeJUnit(options, junitXml(options.plugin, runs)) && status == exitSuccess)
    return exitProgramFailed;
  return status;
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
                    options.strict, options.reportPath, options.progressName);
  }
  if (!problem.empty()) {
    say(StandardStream::error,
        "vagrel-validate: " + problem + "\n" + usage + "(--help tells more)");
    return exitArguments;
  }
  if (options.help || options.list) {
    options.help ? printHelp() : printList();
    return exitSuccess;
  }
  // Emptied now, so that a file that cannot be written is told before any check runs, and an
  // interrupted run leaves no results of an earlier one in it.
  if (!writeJUnit(options, "")) return exitArguments;
  const RepeatStyle style = repeatStyle(raw[0]);
  const std::wstring pluginPath = fullPath(widen(options.plugin));
  // A file that cannot load is told once, with why, before any check.
  if (const std::wstring why = PluginLibrary::problemWithFile(pluginPath, widen(options.plugin));
      !why.empty()) {
    const bool missing = GetFileAttributesW(pluginPath.c_str()) == INVALID_FILE_ATTRIBUTES;
    say(StandardStream::error,
        "vagrel-validate: " + narrow(why) +
            (missing ? " (give the path of the plug-in's DLL, as seen from this folder)" : ""));
    CheckRun load;
    load.check = "load";
    load.report.outcome = Outcome::fail;
    load.report.detail = narrow(why);
    load.report.pluginUnusable = true;
    load.repeat =
        style.program + " " + (style.posixShell ? shellWord : windowsWord)(options.plugin);
    writeJUnit(options, junitXml(options.plugin, {load}));
    return exitPluginUnusable;
  }
  setWindowsManagedUnderWine(false);
  if (!displayAvailable()) {
    say(StandardStream::error,
        "vagrel-validate: no display: the checks call the plug-in as a host does and answer its "
        "windows on a display. Run it through scripts/validate.sh, which starts a virtual display "
        "when DISPLAY is not set, or set DISPLAY.");
    return exitProgramFailed;
  }
  if (!options.seedGiven)
    options.seed = static_cast<std::uint32_t>(std::time(nullptr)) ^ GetTickCount();
  return runChecks(options, narrow(pluginPath), style);
}
