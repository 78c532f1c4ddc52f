// Shared by the validator's parent process, its per-check child processes and the checks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

class DialogDriver;

struct CheckContext {
  std::string pluginPath;
  std::uint32_t seed = 0;
  HWND hostWindow = nullptr;
  DialogDriver* driver = nullptr;
  HMODULE plugin = nullptr;  // loaded before the check, except for the checks that load it
  XmodelerEntry entry = nullptr;
};

struct Verdict {
  bool pass = false;
  std::string detail;
  std::vector<std::string> table;  // lines printed under the check's line, pass or fail
};

struct Check {
  const char* name;
  Verdict (*run)(CheckContext& context);
  bool loadsPluginItself;
};

// A check that makes no progress for this long is taken to hang: no single call of a plug-in
// (its dialog answered, its path made) takes that long, however loaded the machine.
inline constexpr int defaultStallSeconds = 120;

const Check* checks();
std::size_t checkCount();

// A line in the check's report, which the parent process reads once the child has ended.
void reportLine(const std::string& line);

// Tells the parent process that the check moved on: a call of the plug-in, or a load, is done.
void reportProgress();

// A window procedure hook for the re-entrancy check: runs on the host thread for WM_APP.
extern LRESULT (*hostWindowAppMessage)(WPARAM, LPARAM);
