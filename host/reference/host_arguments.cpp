#include "host/reference/host_arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/common/clock_second.h"
#include "host/reference/result_folder.h"

namespace {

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
    "A run that fails leaves the folder as it was.\n";

bool parseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  return !text.empty() && read.ec == std::errc() && read.ptr == end && std::isfinite(value);
}

bool parseInteger(const std::string& text, std::int32_t& value) {
  const auto whole = parseWholeNumber(text, INT32_MIN, INT32_MAX);
  if (whole) value = static_cast<std::int32_t>(*whole);
  return whole.has_value();
}

const std::string clockSecondRange =
    "a whole number of seconds since 1970-01-01 00:00:00 UTC, from " +
    std::to_string(earliestClockSecond) + " (" + utcText(earliestClockSecond) + ") to " +
    std::to_string(latestClockSecond) + " (" + utcText(latestClockSecond) + ")";

// The options from this one on are for the headless run alone.
constexpr char firstHeadlessOption[] = "--vertices";

const std::vector<Option<HostArguments>>& options() {
  static const std::vector<Option<HostArguments>> table = {
      {"--help", 0, "", [](const std::string*, HostArguments& a) { return a.help = true; }},
      {"--plugin", 1, "the plug-in's file",
       [](const std::string* v, HostArguments& a) {
         a.plugin = v[0];
         return !v[0].empty();
       }},
      {"--headless", 0, "", [](const std::string*, HostArguments& a) { return a.headless = true; }},
      {"--reference-length", 1, "a number of model units, such as 100",
       [](const std::string* v, HostArguments& a) { return parseNumber(v[0], a.referenceLength); }},
      {"--cursor", 3, "three whole numbers, X Y Z, each from -2147483648 to 2147483647",
       [](const std::string* v, HostArguments& a) {
         return parseInteger(v[0], a.cursor[0]) && parseInteger(v[1], a.cursor[1]) &&
                parseInteger(v[2], a.cursor[2]);
       }},
      {firstHeadlessOption, 1, "the text to type into the vertex count field",
       [](const std::string* v, HostArguments& a) {
         a.run.vertexText = v[0];
         return true;
       }},
      {"--ratios", 3, "three texts to type into the R/L, F/B and U/D fields",
       [](const std::string* v, HostArguments& a) {
         for (std::size_t k = 0; k < 3; ++k) a.run.ratioTexts[k] = v[k];
         return true;
       }},
      {"--clock-second", 1, clockSecondRange,
       [](const std::string* v, HostArguments& a) {
         a.run.clockSecond = parseWholeNumber(v[0], earliestClockSecond, latestClockSecond);
         return a.run.clockSecond.has_value();
       }},
      {"--out", 1, "a folder",
       [](const std::string* v, HostArguments& a) {
         a.run.outFolder = v[0];
         a.run.outGiven = true;
         return !v[0].empty();
       }},
      {"--dialog-shot", 1, "a file name for the picture of the dialog",
       [](const std::string* v, HostArguments& a) {
         a.run.dialogScreenshot = v[0];
         return !v[0].empty();
       }},
      {"--timeout", 1, "a whole number of seconds from 1 to 3600",
       [](const std::string* v, HostArguments& a) {
         const auto seconds = parseWholeNumber(v[0], 1, 3600);
         if (seconds) a.run.timeoutSeconds = static_cast<int>(*seconds);
         return seconds.has_value();
       }},
      {"--timings", 0, "",
       [](const std::string*, HostArguments& a) { return a.run.timings = true; }},
  };
  return table;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string takePlugin(const std::string& word, HostArguments& arguments) {
  if (!arguments.plugin.empty())
    return "one plug-in file only: " + inQuotes(arguments.plugin) + " and " + inQuotes(word);
  arguments.plugin = word;
  return {};
}

bool isHeadlessOption(const std::string& name) {
  const auto& table = options();
  const auto first = std::find_if(table.begin(), table.end(), [](const auto& option) {
    return std::string(option.name) == firstHeadlessOption;
  });
  return std::any_of(first, table.end(), [&](const auto& option) { return name == option.name; });
}

std::string parse(const std::vector<std::string>& args, HostArguments& a) {
  std::vector<std::string> given;
  if (std::string problem =
          readOptions<HostArguments>(args, options(), "the host", takePlugin, a, &given);
      !problem.empty()) {
    return problem;
  }
  if (a.headless) return {};
  for (const std::string& name : given) {
    if (isHeadlessOption(name))
      return name + " is for the headless run: add --headless (the window has the menu instead)";
  }
  return {};
}

}  // namespace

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

std::string hostHelp() { return hostUsage + exitStatusHelp(); }

std::string argumentErrorLine(const std::string& problem) {
  return "vagrel-host: " + problem + " (" + hostCommand + " --help lists the arguments)";
}
