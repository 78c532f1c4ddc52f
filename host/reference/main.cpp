// vagrel-host: a small host modeller that loads a Vagrel plug-in and lets it add paths.
#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/common/text.h"
#include "host/common/wine_windows.h"
#include "host/reference/headless_run.h"
#include "host/reference/host_model.h"
#include "host/reference/host_window.h"
#include "host/reference/number_prompt.h"
#include "host/reference/plugin_library.h"

namespace {

const char usage[] =
    "usage: vagrel-host [--help] [PLUGIN.dll] [--reference-length L] [--cursor X Y Z]\n"
    "                   [--headless [--vertices N] [--ratios RL FB UD] [--clock-second S]\n"
    "                               [--out DIR] [--dialog-shot FILE.png] [--timeout SECONDS]\n"
    "                               [--timings]]\n"
    "\n"
    "Loads PLUGIN.dll (default: vagrel.dll beside this program) and opens the host window.\n"
    "--headless calls the plug-in once, answers its dialog by keys (the defaults, or the\n"
    "texts given, typed into the fields), writes DIR/path.obj, DIR/model.txt and DIR/host.png\n"
    "(DIR defaults to out) and prints one line: what was added, the clock second that seeded\n"
    "the path and the command that makes it again. --clock-second shows the plug-in that\n"
    "second as the current time during the call. --timeout bounds the plug-in's call (default\n"
    "60 s); --timings prints where the time went.\n";

struct Arguments {
  std::wstring pluginPath;
  bool pluginGiven = false;
  double referenceLength = 100.0;
  ModelPosition cursor;
  bool help = false;
  bool headless = false;
  std::vector<std::wstring> headlessOnly;  // given, but they mean something only headless
  HeadlessOptions headlessOptions;
};

bool parseNumber(const std::wstring& text, double& value) {
  wchar_t* end = nullptr;
  errno = 0;
  value = std::wcstod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool parseInteger(const std::wstring& text, std::int32_t& value) {
  const auto whole = parseWholeNumber(text);
  if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) return false;
  value = static_cast<std::int32_t>(*whole);
  return true;
}

struct Option {
  const wchar_t* name;
  std::size_t values;
  const char* takes;  // what its values are, for the message when they are missing or wrong
  bool headlessOnly;
  // False when a value is not what the option takes.
  std::function<bool(const std::wstring* values, Arguments& a)> apply;
};

const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {L"--help", 0, "", false, [](const std::wstring*, Arguments& a) { return a.help = true; }},
      {L"--headless", 0, "", false,
       [](const std::wstring*, Arguments& a) { return a.headless = true; }},
      {L"--reference-length", 1, "a number of model units, such as 100", false,
       [](const std::wstring* v, Arguments& a) { return parseNumber(v[0], a.referenceLength); }},
      {L"--cursor", 3, "three whole numbers, X Y Z", false,
       [](const std::wstring* v, Arguments& a) {
         return parseInteger(v[0], a.cursor.x) && parseInteger(v[1], a.cursor.y) &&
                parseInteger(v[2], a.cursor.z);
       }},
      {L"--vertices", 1, "the text to type into the vertex count field", true,
       [](const std::wstring* v, Arguments& a) {
         a.headlessOptions.vertexText = v[0];
         return true;
       }},
      {L"--ratios", 3, "three texts to type into the R/L, F/B and U/D fields", true,
       [](const std::wstring* v, Arguments& a) {
         for (std::size_t k = 0; k < 3; ++k) a.headlessOptions.ratioTexts[k] = v[k];
         return true;
       }},
      {L"--clock-second", 1, "a whole number of seconds since 1970-01-01 00:00:00 UTC", true,
       [](const std::wstring* v, Arguments& a) {
         a.headlessOptions.clockSecond = parseWholeNumber(v[0]);
         return a.headlessOptions.clockSecond.has_value();
       }},
      {L"--out", 1, "a folder", true,
       [](const std::wstring* v, Arguments& a) {
         a.headlessOptions.outDirectory = v[0];
         return !v[0].empty();
       }},
      {L"--dialog-shot", 1, "a file name for the picture of the dialog", true,
       [](const std::wstring* v, Arguments& a) {
         a.headlessOptions.dialogScreenshot = v[0];
         return !v[0].empty();
       }},
      {L"--timeout", 1, "a whole number of seconds from 1 to 3600", true,
       [](const std::wstring* v, Arguments& a) {
         std::int32_t seconds = 0;
         if (!parseInteger(v[0], seconds) || seconds < 1 || seconds > 3600) return false;
         a.headlessOptions.timeoutSeconds = seconds;
         return true;
       }},
      {L"--timings", 0, "", true,
       [](const std::wstring*, Arguments& a) { return a.headlessOptions.timings = true; }},
      {L"--plugin", 1, "the plug-in's file", false,
       [](const std::wstring* v, Arguments& a) {
         a.pluginPath = v[0];
         return !v[0].empty();
       }},
  };
  return table;
}

// Returns an empty string when the arguments are fine, otherwise what is wrong with them.
std::string parse(const std::vector<std::wstring>& args, Arguments& a) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"-h" || arg == L"/?") {
      a.help = true;
      continue;
    }
    const Option* option = nullptr;
    for (const Option& candidate : options()) {
      if (arg == candidate.name) option = &candidate;
    }
    if (option == nullptr) {
      if (!arg.empty() && arg[0] == L'-') return narrow(arg) + " is not an argument of vagrel-host";
      if (a.pluginGiven)
        return "one plug-in file only: \"" + narrow(a.pluginPath) + "\" and \"" + narrow(arg) +
               "\"";
      a.pluginPath = arg;
      a.pluginGiven = true;
      continue;
    }
    const std::string name = narrow(option->name);
    if (args.size() - i - 1 < option->values) {
      return name + " takes " + option->takes + "; " + std::to_string(args.size() - i - 1) +
             " given";
    }
    if (!option->apply(&args[i + 1], a)) {
      std::string given;
      for (std::size_t k = 1; k <= option->values; ++k) {
        if (k > 1) given += ' ';
        given.append("\"").append(narrow(args[i + k])).append("\"");
      }
      return name + " takes " + option->takes + ", not " + given;
    }
    if (option->name == std::wstring(L"--plugin")) a.pluginGiven = true;
    if (option->headlessOnly) a.headlessOnly.push_back(option->name);
    i += option->values;
  }
  if (!a.headless && !a.headlessOnly.empty()) {
    return narrow(a.headlessOnly.front()) +
           " is for the headless run: add --headless (the window has the menu instead)";
  }
  return {};
}

// An absolute path: a relative one is meant from where the user stands, not from wherever the
// loader would search.
std::wstring fromCurrentFolder(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length);
  return full;
}

// Why no window could be made, in the words of the place it runs in.
std::string windowProblem() {
  if (!runningUnderWine())
    return "the host window could not be created (error " + std::to_string(GetLastError()) + ")";
  wchar_t display[256] = {};
  if (GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0) {
    return "the host window could not be created: no X display is set (DISPLAY is empty); "
           "scripts/run.sh starts a "
           "virtual one when DISPLAY is not set";
  }
  return "the host window could not be created: Wine could not open the X display \"" +
         narrow(display) +
         "\" (is an X server running there? unset DISPLAY to let scripts/run.sh start a virtual "
         "one)";
}

}  // namespace

int wmain(int count, wchar_t** raw) {
  const std::vector<std::wstring> args(raw + 1, raw + count);

  Arguments arguments;
  if (const std::string problem = parse(args, arguments); !problem.empty()) {
    std::fprintf(stderr, "vagrel-host: %s (vagrel-host --help lists the arguments)\n",
                 problem.c_str());
    return 2;
  }
  if (arguments.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  arguments.pluginPath =
      arguments.pluginGiven ? fromCurrentFolder(arguments.pluginPath) : defaultPluginPath();
  if (arguments.pluginGiven) arguments.headlessOptions.pluginArgument = arguments.pluginPath;

  std::wstring problem;
  std::unique_ptr<PluginLibrary> plugin = PluginLibrary::load(arguments.pluginPath, problem);
  if (!plugin) {
    std::fprintf(stderr, "vagrel-host: %s\n", narrow(problem).c_str());
    if (arguments.headless) return 1;
  }

  // Without a user nobody waits for a window manager; with one, it manages the windows.
  setWindowsManagedUnderWine(!arguments.headless);
  HostModel model;
  model.referenceLength = arguments.referenceLength;
  model.cursorX = arguments.cursor.x;
  model.cursorY = arguments.cursor.y;
  model.cursorZ = arguments.cursor.z;
  HostWindow window(model, std::move(plugin), problem);
  if (!window.create(900, 700, SW_SHOWNORMAL)) {
    std::fprintf(stderr, "vagrel-host: %s\n", windowProblem().c_str());
    return 1;
  }
  if (arguments.headless) return runHeadless(window, model, arguments.headlessOptions);

  if (!problem.empty()) {
    MessageBoxW(window.handle(), (problem + L"\n\nThe window opens without a plug-in.").c_str(),
                L"Vagrel reference host", MB_OK | MB_ICONWARNING);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
