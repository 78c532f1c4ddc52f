// A check of the validator: one row of the registry, run in a child process of its own on the
// host thread, with the plug-in's windows answered from the dialog driver's thread. What the
// parent process learns of it is typed (an outcome, the rule it broke), never found in texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/plugin_library.h"
#include "verdict.h"
#include "plugin/host_interface.h"

class DialogDriver;
class PlainHostWindow;

// Contract checks hold for every correct plug-in of the host contract; Vagrel's own hold the
// library to its own behaviour: its dialog, its paths against the oracle, its exports.
enum class Level { contract, vagrel };

Verdict pass(std::string detail);
Verdict fail(const char* rule, std::string detail);
Verdict skip(std::string why);
// The check could not be carried out: what went wrong in the validator or its machine.
Verdict validatorError(std::string what);

struct CheckContext {
  std::string pluginPath;
  std::string moduleName;  // the file name, as the loader knows the module
  std::uint32_t seed = 0;
  // With --vagrel the contract checks type the texts of Vagrel's dialog and hold every path to
  // the oracle as well.
  bool vagrel = false;
  // A breach of good practice fails the check (--strict, and --vagrel); otherwise it is
  // reported as a warning and the check goes on.
  bool strict = false;
  PlainHostWindow* window = nullptr;  // the host's window, which owns the plug-in's
  HWND hostWindow = nullptr;
  DialogDriver* driver = nullptr;  // answers any window the call shows
  // Loaded before the check, except for the checks that load it.
  std::unique_ptr<PluginLibrary> plugin;
};

struct Check {
  const char* name;
  std::string description;  // one line, for --list and --help, built from the check's numbers
  Level level;
  Verdict (*run)(CheckContext& context);
  bool loadsPluginItself;
};

const std::vector<Check>& checkRegistry();

// A check that makes no progress for this long is taken to hang: no single call of a plug-in
// (its windows answered, its path made) takes that long, however loaded the machine.
inline constexpr int defaultStallSeconds = 120;

// What the child tells the parent as the check goes, in the report the parent reads once the
// child has ended.
void reportNote(const std::string& line);
// The rule the check is holding the plug-in to from now on: a crash or a hang names it.
void checking(const char* rule);
// A call of the plug-in, or a load, is done: the check is making progress.
void reportProgress();
// The plug-in cannot be loaded with its entry: no further check can run.
void reportPluginUnusable();
// Loads the plug-in into `context`, checking `unloadableRule` meanwhile. A failed verdict when
// it cannot be loaded with its entry, which breaks that rule, or exportsEntry for a library
// without the entry; such a plug-in is reported unusable, unless an earlier load of it worked
// (`firstLoad` false), which also spares the look at the file before the load. `which` names
// the load in the verdict.
std::optional<Verdict> loadPlugin(CheckContext& context, const char* unloadableRule,
                                  const std::string& which = {}, bool firstLoad = true);
// The title of a window the plug-in showed; each is reported once.
void reportWindowShown(const std::string& title);
// Ends the check at once as the validator's own error: for a fault found deep in a check, where
// no verdict can be returned.
[[noreturn]] void endWithValidatorError(const std::string& what);
// A breach that warns; the first of each rule is reported, and the check goes on.
void reportWarning(const char* rule, Leniency why, const std::string& detail);
// Whether a warning was reported in this check.
bool warningsReported();
