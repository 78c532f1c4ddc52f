/*
 * Reads the host's command line into HostArguments through a table of options, each with its value
 * count, the words describing its value, and a lambda that stores it and says whether it was
 * accepted. Bare words name the plug-in file. Options from --type on are for the headless run
 * alone and are refused without --headless, and a headless run also has its output folder checked
 * before anything starts. typeInto keeps at most one text per control id, so a repeated argument
 * counts the last time. The file also builds the help text and the one-line argument error.
 */
#include "host/reference/host_arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/common/clock_second.h"
#include "host/reference/replay_command.h"
#include "host/reference/result_folder.h"
#include "resources/resource_ids.h"

namespace {

// After "usage: " and the command the host was started with.
const char hostUsage[] =
    " [PLUGIN.dll] [--reference-length L] [--cursor X Y Z]\n"
    "           [--headless [--type ID=TEXT]... [--vertices N] [--ratios RL FB UD] [--cancel]\n"
    "                       [--clock-second S] [--out DIR] [--dialog-shot FILE.png]\n"
    "                       [--timeout SECONDS] [--timings]]\n";
// Added to the help only when the host was started through a run script.
const char scriptNote[] =
    "(in the project folder; vagrel-host.exe takes the same arguments under Wine)\n";
const char hostDescription[] =
    "\n"
    "Loads PLUGIN.dll (default: vagrel.dll beside vagrel-host.exe) and opens the host window.\n"
    "--headless calls the plug-in once and answers every window it shows as a user would:\n"
    "it types each --type TEXT into the text field whose control id is ID, then presses Enter\n"
    "(Escape with --cancel). --vertices and --ratios type into the fields of Vagrel's \"Make\n"
    "Random Path\" dialog; when the plug-in shows that dialog, the host also holds the path to\n"
    "its texts and finds the clock second that seeded it. The run writes DIR/path.obj,\n"
    "DIR/model.txt and DIR/host.png (DIR defaults to out; the files replace the earlier ones\n"
    "only when the whole run succeeded) and prints one line: what was added, the checks that\n"
    "ran, the clock second the plug-in read and the command that makes it again.\n"
    "--clock-second shows the plug-in that second as the current time during the call.\n"
    "--timeout bounds the plug-in's call (default 60 s); --timings prints where the time went.\n"
    "An argument given twice counts the last time. A run that fails leaves the folder as it\n"
    "was.\n";

// The whole text must be read as a finite number: "", "1x", " 5", "inf" and "1e999" are all
// refused.
bool parseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  return !text.empty() && read.ec == std::errc() && read.ptr == end && std::isfinite(value);
}

// The value is written only when the text is a whole number within the 32-bit range.
bool parseInteger(const std::string& text, std::int32_t& value) {
  const auto whole = parseWholeNumber(text, INT32_MIN, INT32_MAX);
  if (whole) value = static_cast<std::int32_t>(*whole);
  return whole.has_value();
}

// Built once from the same bounds --clock-second checks against, so the message and the check
// agree.
const std::string clockSecondRange =
    "a whole number of seconds since 1970-01-01 00:00:00 UTC, from " +
    std::to_string(earliestClockSecond) + " (" + utcText(earliestClockSecond) + ") to " +
    std::to_string(latestClockSecond) + " (" + utcText(latestClockSecond) + ")";

// The options from this one on are for the headless run alone.
constexpr char firstHeadlessOption[] = "--type";

// Control ids are 16-bit words in a dialog template; 0 and 65535 mark controls without one.
constexpr std::int64_t largestControlId = 65534;

// Removing the earlier entry for the id before appending keeps one text per control, the last
// given: "--type 101=a --type 101=b" keeps "b", and --vertices replaces a --type with the same id.
void typeInto(HeadlessOptions& run, int id, const std::string& text, std::string given,
              bool vagrelField = false) {
  std::erase_if(run.typed, [id](const TypedText& t) { return t.controlId == id; });
  run.typed.push_back({id, text, std::move(given), vagrelField});
}

// Splits at the first "=", so the text may hold more: "101=a=b" types "a=b" into 101, and "101="
// types an empty text; an id of 0 or above 65534 is refused.
bool readTyped(const std::string& value, HeadlessOptions& run) {
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) return false;
  const auto id = parseWholeNumber(value.substr(0, equals), 1, largestControlId);
  if (!id) return false;
  typeInto(run, static_cast<int>(*id), value.substr(equals + 1), "--type " + value);
  return true;
}

// The order of entries matters: isHeadlessOption treats every entry from --type to the end as
// headless-only.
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
      {firstHeadlessOption, 1,
       "ID=TEXT: a control id from 1 to " + std::to_string(largestControlId) +
           ", = and the text to type into that text field",
       [](const std::string* v, HostArguments& a) { return readTyped(v[0], a.run); }},
      {"--vertices", 1, "the text to type into the vertex count field",
       [](const std::string* v, HostArguments& a) {
         // Marked as a Vagrel field, so it is typed only into Vagrel's dialog and untypedProblem
         // explains its absence in Vagrel's terms.
         typeInto(a.run, VAGREL_EDIT_VERTEX_TOTAL, v[0], "--vertices", true);
         return true;
       }},
      {"--ratios", 3, "three texts to type into the R/L, F/B and U/D fields",
       [](const std::string* v, HostArguments& a) {
         const int ids[] = {VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y, VAGREL_EDIT_RATIO_Z};
         for (std::size_t k = 0; k < 3; ++k) typeInto(a.run, ids[k], v[k], "--ratios", true);
         return true;
       }},
      {"--cancel", 0, "", [](const std::string*, HostArguments& a) { return a.run.cancel = true; }},
      {"--clock-second", 1, clockSecondRange,
       [](const std::string* v, HostArguments& a) {
         // A second outside the bounds leaves clockSecond empty, which is what reports the
         // argument as refused.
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

// A bare word is taken as the plug-in only while none is set, so a second bare word, or one after
// --plugin, is refused.
std::string takePlugin(const std::string& word, HostArguments& arguments) {
  if (!arguments.plugin.empty())
    return "one plug-in file only: " + inQuotes(arguments.plugin) + " and " + inQuotes(word);
  arguments.plugin = word;
  return {};
}

// Finds the entry named by firstHeadlessOption and looks for the name from there to the end of the
// table.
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
  // Headless options are refused only when --headless was not given anywhere among the arguments.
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
  // The folder is checked only for a headless run without --help; a missing folder passes, since
  // it is made when the run succeeds.
  if (arguments.help || !arguments.headless) return {};
  const std::string folder = arguments.run.outFolder;
  if (const std::string problem = ResultFolder::problemWith(pathOfText(folder)); !problem.empty()) {
    return "--out " + folder + " " + problem +
           ": name a folder (one that is missing is made when the run succeeds)";
  }
  return {};
}

std::string hostHelp(const HostArguments& arguments) {
  // The usage line starts with the command the host was started with, so the help matches how it
  // was run.
  return "usage: " + hostCommandOf(arguments) + hostUsage +
         (arguments.runScript.empty() ? "" : scriptNote) + hostDescription + exitStatusHelp();
}

std::string argumentErrorLine(const std::string& problem, const HostArguments& arguments) {
  return "vagrel-host: " + problem + " (" + hostCommandOf(arguments) +
         " --help lists the arguments)";
}

// The first entry with the id is its only one, since typeInto removes any earlier entry for that
// id.
const TypedText* HeadlessOptions::typedFor(int id) const {
  for (const TypedText& t : typed) {
    if (t.controlId == id) return &t;
  }
  return nullptr;
}
