// Loading a plug-in the way a host modeller does: the file looked at first, LoadLibrary, the
// entry found by its one name, and one sentence for every way this can fail. The reference host,
// the validator, the benchmarks and the test hosts all load through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/common/plugin_call.h"
#include "plugin/host_interface.h"

// The name the host contract exports the entry by, and how a plug-in's author gets it so.
inline constexpr char pluginEntryName[] = "_Xmodeler";
inline constexpr char entryExportAdvice[] = "export it undecorated (a .def file, or -Wl,--kill-at)";

// Why a plug-in is not there to call, as far as the loader came.
struct LoadProblem {
  enum class Stage {
    none,
    file,    // the file is missing, or no DLL a 32-bit host can load (nothing was loaded)
    loader,  // the system's loader refused it
    entry,   // it loaded, but exports no entry
  };
  Stage stage = Stage::none;
  // One line for the user, whose subject is the file: "the plug-in file "x.dll" does not exist".
  std::wstring sentence;
};

class PluginLibrary {
 public:
  // Loads the library at `path` and finds its entry, or returns null and says why in `problem`,
  // naming the file as `shownAs` (by default, as `path`). A relative path counts from the
  // current folder, not from wherever the loader would search. Without `lookFirst` the file is
  // not looked at before the loader takes it, for a file that loaded before in this process.
  static std::unique_ptr<PluginLibrary> load(const std::wstring& path, LoadProblem& problem,
                                             const std::wstring& shownAs = {},
                                             bool lookFirst = true);
  // Only the look at the file that comes before loading it: empty when nothing in the file or
  // around it stops it from loading, otherwise the sentence.
  static std::wstring problemWithFile(const std::wstring& path, const std::wstring& shownAs = {});
  // Unloads the library.
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  HMODULE module() const { return module_; }
  XmodelerEntry entry() const { return entry_; }
  // The file as the user knows it.
  const std::wstring& name() const { return name_; }

  struct CallOptions {
    std::int32_t ignored = 0;  // the entry's second argument, which a plug-in never reads
    // Watch what the plug-in reads of its clock (plugin_clock.h): a part of the result.
    bool watchClock = false;
    // The second its clock shows throughout the call, watched; a plug-in that reads no clock the
    // host knows is then not called at all.
    std::optional<std::int64_t> clockSecond;
    // The thread's floating-point settings for the entry alone (entry_call.h).
    const FloatingPointControl* control = nullptr;
  };

  // Calls the entry through the checked entry call, on this thread, with `window` as the owner
  // of whatever it shows, and fills the result's frame and clock. It must not be entered again
  // before it returns: a host calls it from its own thread and takes no input while its dialog
  // is open.
  PluginCall call(HWND window, HostInterface* record, const CallOptions& options) const;

 private:
  PluginLibrary(HMODULE module, XmodelerEntry entry, std::wstring name)
      : module_(module), entry_(entry), name_(std::move(name)) {}
  HMODULE module_;
  XmodelerEntry entry_;
  std::wstring name_;
};

// The library beside the running program: where a user who just built Vagrel finds it.
std::wstring defaultPluginPath();
