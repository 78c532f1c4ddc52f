/*
 * Loads a plug-in DLL in up to three stages, and any of them can end with a LoadProblem: an
 * optional look at the file through problemBeforeLoading, then LoadLibraryW with the system's
 * error boxes held back, then the lookup of the entry export by pluginEntryName. Every failure
 * sentence is built by sentence(), which names the file as shownAs or, when that is empty, as the
 * path given. call then runs the entry once, optionally under a PluginClock, between two
 * wall-clock readings.
 */
#include "host/common/plugin_library.h"

#include <ctime>
#include <optional>
#include <utility>

#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/plugin_clock.h"
#include "host/common/plugin_file.h"
#include "host/common/text.h"

namespace {

std::wstring sentence(const std::wstring& shownAs, const std::wstring& reason) {
  return L"the plug-in file \"" + shownAs + L"\" " + reason;
}

}  // namespace

std::wstring PluginLibrary::problemWithFile(const std::wstring& path, const std::wstring& shownAs) {
  const std::wstring reason = problemBeforeLoading(fullPath(path));
  // The look uses the full path, but the sentence names the file as the user gave it. An empty
  // reason is returned as it is, so callers can test for empty.
  return reason.empty() ? reason : sentence(shownAs.empty() ? path : shownAs, reason);
}

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::wstring& path, LoadProblem& problem,
                                                   const std::wstring& shownAs, bool lookFirst) {
  const std::wstring full = fullPath(path);
  const std::wstring name = shownAs.empty() ? path : shownAs;
  const auto refuse = [&](LoadProblem::Stage stage, const std::wstring& reason) {
    problem = {stage, sentence(name, reason)};
    return nullptr;
  };
  if (const std::wstring reason = lookFirst ? problemBeforeLoading(full) : L""; !reason.empty())
    return refuse(LoadProblem::Stage::file, reason);
  // No "cannot load" message boxes from the system: the caller reports the problem itself.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(full.c_str());
  // The error is taken right after LoadLibraryW and before SetErrorMode runs, because
  // problemOfFailedLoad explains this very code.
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  if (module == nullptr)
    return refuse(LoadProblem::Stage::loader, problemOfFailedLoad(full, error));
  auto entry = reinterpret_cast<XmodelerEntry>(
      reinterpret_cast<void*>(GetProcAddress(module, pluginEntryName)));
  if (entry == nullptr) {
    // The module is freed before refusing, so a DLL without the entry does not stay loaded.
    FreeLibrary(module);
    return refuse(LoadProblem::Stage::entry,
                  L"is a DLL but not a plug-in of this host: it has no export named " +
                      widen(pluginEntryName) + L"; " + widen(entryExportAdvice));
  }
  // Success also clears whatever an earlier failed load left in problem.
  problem = {};
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(module, entry, name));
}

PluginLibrary::~PluginLibrary() { FreeLibrary(module_); }

PluginCall PluginLibrary::call(HWND window, HostInterface* record,
                               const CallOptions& options) const {
  PluginCall call;
  std::optional<PluginClock> clock;
  // Either option creates the clock, and with clockSecond the clock is given that second to show.
  if (options.watchClock || options.clockSecond) {
    clock.emplace(module_, options.clockSecond);
    call.clock.watched = clock->watching();
    call.clock.shown = options.clockSecond;
    // A second to show that the plug-in cannot be shown is no replay: the call does not happen.
    if (options.clockSecond && !call.clock.watched) return call;
  }
  call.clock.before = std::time(nullptr);
  call.frame = callEntry(entry_, window, options.ignored, record, options.control);
  call.clock.after = std::time(nullptr);
  call.made = true;
  call.result = call.frame.result();
  if (clock) call.clock.read = clock->secondsRead();
  return call;
}

std::wstring defaultPluginPath() { return folderOf(moduleFile()) + L"vagrel.dll"; }
