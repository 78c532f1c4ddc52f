// vagrel-host: a small host modeller that loads a Vagrel plug-in and lets it add paths.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "host/common/text.h"
#include "host/common/wine_windows.h"
#include "host/reference/headless_run.h"
#include "host/reference/host_model.h"
#include "host/reference/host_window.h"
#include "host/reference/plugin_library.h"

namespace {

const char usage[] =
    "usage: vagrel-host [--help] [PLUGIN.dll] [--reference-length L] [--cursor X Y Z]\n"
    "                          [--headless [--vertices N] [--ratios RL FB UD] [--out DIR]\n"
    "                                      [--dialog-shot FILE.png] [--timeout SECONDS]]\n"
    "\n"
    "Loads PLUGIN.dll (default: vagrel.dll beside this program) and opens the host window.\n"
    "--headless calls the plug-in once, answers its dialog by keys (the defaults, or the\n"
    "values given), writes DIR/path.obj, DIR/model.txt and DIR/host.png (DIR defaults to\n"
    "out) and prints one line: what was added and the clock second that seeded the path.\n";

struct Arguments {
  std::wstring pluginPath;
  double referenceLength = 100.0;
  ModelPosition cursor;
  bool help = false;
  bool headless = false;
  HeadlessOptions headlessOptions;
};

bool parseNumber(const std::wstring& text, double& value) {
  wchar_t* end = nullptr;
  value = std::wcstod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == L'\0';
}

bool parseInteger(const std::wstring& text, std::int32_t& value) {
  wchar_t* end = nullptr;
  const long long parsed = std::wcstoll(text.c_str(), &end, 10);
  if (text.empty() || end == nullptr || *end != L'\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// Returns an empty string when the arguments are fine, otherwise what is wrong with them.
std::string parse(const std::vector<std::wstring>& args, Arguments& a) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    const auto values = [&](std::size_t count) { return i + count < args.size(); };
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      a.help = true;
    } else if (arg == L"--headless") {
      a.headless = true;
    } else if (arg == L"--reference-length" && values(1)) {
      if (!parseNumber(args[++i], a.referenceLength)) return "--reference-length needs a number";
    } else if (arg == L"--cursor" && values(3)) {
      if (!parseInteger(args[i + 1], a.cursor.x) || !parseInteger(args[i + 2], a.cursor.y) ||
          !parseInteger(args[i + 3], a.cursor.z)) {
        return "--cursor needs three whole numbers";
      }
      i += 3;
    } else if (arg == L"--vertices" && values(1)) {
      a.headlessOptions.vertexText = args[++i];
      a.headlessOptions.typeValues = true;
    } else if (arg == L"--ratios" && values(3)) {
      for (std::size_t k = 0; k < 3; ++k) a.headlessOptions.ratioTexts[k] = args[++i];
      a.headlessOptions.typeValues = true;
    } else if (arg == L"--out" && values(1)) {
      a.headlessOptions.outDirectory = args[++i];
    } else if (arg == L"--dialog-shot" && values(1)) {
      a.headlessOptions.dialogScreenshot = args[++i];
    } else if (arg == L"--timeout" && values(1)) {
      std::int32_t seconds = 0;
      if (!parseInteger(args[++i], seconds) || seconds < 1) return "--timeout needs a whole number of seconds";
      a.headlessOptions.timeoutSeconds = seconds;
    } else if (arg == L"--plugin" && values(1)) {
      a.pluginPath = args[++i];
    } else if (!arg.empty() && arg[0] != L'-' && a.pluginPath.empty()) {
      a.pluginPath = arg;
    } else {
      return "unknown or incomplete argument";
    }
  }
  // Typing only some fields still types all four: the others get the dialog's defaults.
  if (a.headlessOptions.typeValues) {
    if (a.headlessOptions.vertexText.empty()) a.headlessOptions.vertexText = L"10";
    for (std::wstring& ratio : a.headlessOptions.ratioTexts) {
      if (ratio.empty()) ratio = L"0.10";
    }
  }
  return {};
}

}  // namespace

int wmain(int count, wchar_t** raw) {
  std::vector<std::wstring> args(raw + 1, raw + count);

  Arguments arguments;
  if (const std::string problem = parse(args, arguments); !problem.empty()) {
    std::fprintf(stderr, "vagrel-host: %s\n\n%s", problem.c_str(), usage);
    return 2;
  }
  if (arguments.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (arguments.pluginPath.empty()) arguments.pluginPath = defaultPluginPath();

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
    std::fprintf(stderr, "vagrel-host: the host window could not be created\n");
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
