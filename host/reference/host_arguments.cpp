#include "host/reference/host_arguments.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <system_error>

#include "host/common/clock_second.h"
#include "host/reference/result_folder.h"

const char hostUsage[] =
    "usage: bash scripts/run.sh [PLUGIN.dll] [--reference-length L] [--cursor X Y Z]\n"
    "           [--headless [--vertices N] [--ratios RL FB UD] [--clock-second S]\n"
    "                       [--out DIR] [--dialog-shot FILE.png] [--timeout SECONDS]\n"
    "                       [--timings]]\n"
    "(in the project folder; vagrel-host.exe takes the same arguments under Wine)\n"
    "\n"
    "Loads PLUGIN.dll (default: vagrel.dll beside vagrel-host.exe) and opens the host window.\n"
    "--headless calls the plug-in once, answers its dialog by keys (the defaults, or the\n"
    "texts given, typed into the fields), writes DIR/path.obj, DIR/model.txt and DIR/host.png\n"
    "(DIR defaults to out; the files replace the earlier ones only when the whole run\n"
    "succeeded) and prints one line: what was added, the clock second that seeded the path\n"
    "and the command that makes it again. --clock-second shows the plug-in that second as the\n"
    "current time during the call. --timeout bounds the plug-in's call (default 60 s);\n"
    "--timings prints where the time went. An argument given twice counts the last time.\n"
    "Exit status: 0 done, 1 a step failed, 2 wrong arguments, 3 the plug-in did not return\n"
    "in time, 130 interrupted.\n";

namespace {

bool parseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  return !text.empty() && read.ec == std::errc() && read.ptr == end && std::isfinite(value);
}

bool parseInteger(const std::string& text, std::int32_t& value) {
  const auto whole = parseWholeNumber(text);
  if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) return false;
  value = static_cast<std::int32_t>(*whole);
  return true;
}

const std::string clockSecondRange =
    "a whole number of seconds since 1970-01-01 00:00:00 UTC, from " +
    std::to_string(earliestClockSecond) + " (" + utcText(earliestClockSecond) + ") to " +
    std::to_string(latestClockSecond) + " (" + utcText(latestClockSecond) + ")";

struct Option {
  const char* name;
  std::size_t values;
  std::string takes;  // what its values are, for the message when they are missing or wrong
  bool headlessOnly;
  // False when a value is not what the option takes.
  std::function<bool(const std::string* values, HostArguments& a)> apply;
};

const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"--help", 0, "", false, [](const std::string*, HostArguments& a) { return a.help = true; }},
      {"--headless", 0, "", false,
       [](const std::string*, HostArguments& a) { return a.headless = true; }},
      {"--reference-length", 1, "a number of model units, such as 100", false,
       [](const std::string* v, HostArguments& a) { return parseNumber(v[0], a.referenceLength); }},
      {"--cursor", 3, "three whole numbers, X Y Z, each from -2147483648 to 2147483647", false,
       [](const std::string* v, HostArguments& a) {
         return parseInteger(v[0], a.cursor[0]) && parseInteger(v[1], a.cursor[1]) &&
                parseInteger(v[2], a.cursor[2]);
       }},
      {"--vertices", 1, "the text to type into the vertex count field", true,
       [](const std::string* v, HostArguments& a) {
         a.run.vertexText = v[0];
         return true;
       }},
      {"--ratios", 3, "three texts to type into the R/L, F/B and U/D fields", true,
       [](const std::string* v, HostArguments& a) {
         for (std::size_t k = 0; k < 3; ++k) a.run.ratioTexts[k] = v[k];
         return true;
       }},
      {"--clock-second", 1, clockSecondRange, true,
       [](const std::string* v, HostArguments& a) {
         a.run.clockSecond = parseWholeNumber(v[0]);
         return a.run.clockSecond && *a.run.clockSecond >= earliestClockSecond &&
                *a.run.clockSecond <= latestClockSecond;
       }},
      {"--out", 1, "a folder", true,
       [](const std::string* v, HostArguments& a) {
         a.run.outFolder = v[0];
         a.run.outGiven = true;
         return !v[0].empty();
       }},
      {"--dialog-shot", 1, "a file name for the picture of the dialog", true,
       [](const std::string* v, HostArguments& a) {
         a.run.dialogScreenshot = v[0];
         return !v[0].empty();
       }},
      {"--timeout", 1, "a whole number of seconds from 1 to 3600", true,
       [](const std::string* v, HostArguments& a) {
         std::int32_t seconds = 0;
         if (!parseInteger(v[0], seconds) || seconds < 1 || seconds > 3600) return false;
         a.run.timeoutSeconds = seconds;
         return true;
       }},
      {"--timings", 0, "", true,
       [](const std::string*, HostArguments& a) { return a.run.timings = true; }},
      {"--plugin", 1, "the plug-in's file", false,
       [](const std::string* v, HostArguments& a) {
         a.plugin = v[0];
         return !v[0].empty();
       }},
  };
  return table;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string parse(const std::vector<std::string>& args, HostArguments& a) {
  bool pluginGiven = false;
  std::vector<std::string> headlessOnly;  // given, but they mean something only headless
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "/?") {
      a.help = true;
      continue;
    }
    const Option* option = nullptr;
    for (const Option& candidate : options()) {
      if (arg == candidate.name) option = &candidate;
    }
    if (option == nullptr) {
      if (!arg.empty() && arg[0] == '-') return arg + " is not an argument of the host";
      if (pluginGiven)
        return "one plug-in file only: " + inQuotes(a.plugin) + " and " + inQuotes(arg);
      a.plugin = arg;
      pluginGiven = true;
      continue;
    }
    const std::string name = option->name;
    if (args.size() - i - 1 < option->values) {
      return name + " takes " + option->takes + "; " + std::to_string(args.size() - i - 1) +
             " given";
    }
    if (!option->apply(&args[i + 1], a)) {
      std::string given;
      for (std::size_t k = 1; k <= option->values; ++k) {
        if (k > 1) given += ' ';
        given += inQuotes(args[i + k]);
      }
      return name + " takes " + option->takes + ", not " + given;
    }
    if (name == "--plugin") pluginGiven = true;
    if (option->headlessOnly) headlessOnly.push_back(name);
    i += option->values;
  }
  if (!a.headless && !headlessOnly.empty()) {
    return headlessOnly.front() +
           " is for the headless run: add --headless (the window has the menu instead)";
  }
  return {};
}

}  // namespace

std::optional<std::int64_t> parseWholeNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return {};
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (read.ec != std::errc() || read.ptr != end) return {};
  return value;
}

std::string readHostArguments(const std::vector<std::string>& args, HostArguments& arguments) {
  if (std::string problem = parse(args, arguments); !problem.empty()) return problem;
  if (arguments.help || !arguments.headless) return {};
  const std::string folder = arguments.run.outFolder;
  if (const std::string problem = ResultFolder::problemWith(pathOfText(folder)); !problem.empty()) {
    return "--out " + folder + " " + problem +
           ": name a folder (one that is missing is made when the run succeeds)";
  }
  return {};
}

std::string argumentErrorLine(const std::string& problem) {
  return "vagrel-host: " + problem + " (" + hostCommand + " --help lists the arguments)";
}
