// vagrel-host: a small host modeller that loads a Vagrel plug-in and lets it add paths. A reader
// writing a host finds the contract seen from the other side here: read the arguments, load the
// plug-in, make the document and its window, then either hand both to the user or make one path
// headless.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/common/plugin_library.h"
#include "host/common/standard_streams.h"
#include "host/common/text.h"
#include "host/common/wine_windows.h"
#include "host/reference/headless_run.h"
#include "host/reference/host_arguments.h"
#include "host/reference/host_document.h"
#include "host/reference/host_window.h"
#include "host/reference/interruption.h"

namespace {

// Why no window could be made, in the words of the place it runs in.
std::string windowProblem() {
  if (!runningUnderWine())
    return "the host window could not be created (error " + std::to_string(GetLastError()) + ")";
  wchar_t display[256] = {};
  if (GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0) {
    return "the host window could not be created: no X display is set (DISPLAY is empty); "
           "scripts/run.sh starts a virtual one when DISPLAY is not set";
  }
  return "the host window could not be created: Wine could not open the X display \"" +
         narrow(display) +
         "\" (is an X server running there? unset DISPLAY to let scripts/run.sh start a virtual "
         "one)";
}

// The script that started the host, as the user typed it; empty when a user started it alone at
// a Windows prompt.
std::string runScript() {
  const std::wstring name = widen(runScriptVariable);
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
  return narrow(value);
}

std::unique_ptr<PluginLibrary> loadPlugin(const HostArguments& arguments, LoadProblem& problem) {
  if (!arguments.plugin.empty()) return PluginLibrary::load(widen(arguments.plugin), problem);
  const std::wstring path = defaultPluginPath();
  const std::wstring shown = hostSystemPath(path);
  return PluginLibrary::load(path, problem, shown.empty() ? path : shown);
}

}  // namespace

int wmain(int count, wchar_t** raw) {
  printLinesAsWritten();
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(raw[i]));
  HostArguments arguments;
  arguments.runScript = runScript();
  if (arguments.runScript.empty()) arguments.programTyped = narrow(raw[0]);
  if (const std::string problem = readHostArguments(args, arguments); !problem.empty()) {
    writeStandard(StandardStream::error, argumentErrorLine(problem, arguments) + "\n");
    return exitArguments;
  }
  if (arguments.help) {
    writeStandard(StandardStream::output, hostHelp(arguments));
    return exitSuccess;
  }
  interruption::install(arguments.headless
                            ? interruptedLine(arguments.run)
                            : "interrupted; the window closed without asking to save the model");

  LoadProblem loadProblem;
  std::unique_ptr<PluginLibrary> plugin = loadPlugin(arguments, loadProblem);
  const std::wstring& problem = loadProblem.sentence;
  if (!plugin && arguments.headless)
    return failHeadlessRun(arguments.run, problem, exitPluginUnusable);

  // Without a user nobody waits for a window manager, and nobody draws the title bars but Wine.
  setWindowsManagedUnderWine(!arguments.headless);
  setTitleBarsDrawnByWine(arguments.headless);
  HostDocument document(std::move(plugin), problem);
  HostModel& model = document.model();
  model.referenceLength = arguments.referenceLength;
  model.cursorX = arguments.cursor[0];
  model.cursorY = arguments.cursor[1];
  model.cursorZ = arguments.cursor[2];
  HostWindow window(document);
  if (!window.create(900, 700, SW_SHOWNORMAL)) {
    const std::string why = windowProblem();
    if (arguments.headless) return failHeadlessRun(arguments.run, widen(why), exitProgramFailed);
    interruption::mayEnd();
    writeStandard(StandardStream::error, "vagrel-host: " + why + "\n");
    return exitProgramFailed;
  }
  if (arguments.headless) return runHeadless(document, window.handle(), arguments);

  if (!problem.empty()) {
    MessageBoxW(window.handle(),
                (asSentence(problem) + L"\n\nThe window opens without a plug-in.").c_str(),
                L"Vagrel reference host", MB_OK | MB_ICONWARNING);
  }
  const int status = window.run();
  interruption::mayEnd();
  return status;
}
