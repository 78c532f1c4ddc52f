// Loading a plug-in the way a host modeller does: LoadLibrary, GetProcAddress("_Xmodeler"),
// and a plain-words reason for every way this can fail.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

class PluginLibrary {
 public:
  // Loads the library at `path`, or returns null and sets `problem` to one line for the user
  // ("the plug-in file "x.dll" does not exist") that names the file as `shownAs` (by default, as
  // `path`).
  static std::unique_ptr<PluginLibrary> load(const std::wstring& path, std::wstring& problem,
                                             const std::wstring& shownAs = {});
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  struct Call {
    bool result = false;
    bool clockWatched = false;              // the plug-in imports a clock function the host knows
    std::vector<std::int64_t> secondsRead;  // what it read of the clock during the call
  };

  // Calls the entry. It must not be entered again before it returns: the host calls it from its
  // own thread and takes no input while its dialog is open. With `clockSecond` the plug-in's
  // clock shows that second throughout the call; without, the real time.
  Call makeRandomPath(HWND window, HostInterface* host,
                      std::optional<std::int64_t> clockSecond = {}) const;
  // The file as the user knows it.
  const std::wstring& name() const { return name_; }

 private:
  PluginLibrary(HMODULE module, XmodelerEntry entry, std::wstring name)
      : module_(module), entry_(entry), name_(std::move(name)) {}
  HMODULE module_;
  XmodelerEntry entry_;
  std::wstring name_;
};

// The library beside the running program: where a user who just built Vagrel finds it.
std::wstring defaultPluginPath();
