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
  // Loads the library at `path`, or returns null and sets `problem` to a sentence for the user.
  static std::unique_ptr<PluginLibrary> load(const std::wstring& path, std::wstring& problem);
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
  const std::wstring& path() const { return path_; }

 private:
  PluginLibrary(HMODULE module, XmodelerEntry entry, std::wstring path)
      : module_(module), entry_(entry), path_(std::move(path)) {}
  HMODULE module_;
  XmodelerEntry entry_;
  std::wstring path_;
};

// The library beside the running program: where a user who just built Vagrel finds it.
std::wstring defaultPluginPath();
