/*
 * Loads a plug-in DLL after a check of the file, finds its _Xmodeler export, and owns the module
 * until destruction frees it. Each failure fills the caller's problem string with the file's shown
 * name and a reason. makeRandomPath wraps one entry call in a PluginClock that can present a fixed
 * second and records what the plug-in read.
 */
#include "host/reference/plugin_library.h"

#include <utility>

#include "host/common/plugin_file.h"
#include "host/common/plugin_clock.h"

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::wstring& path, std::wstring& problem,
                                                   const std::wstring& shownAs) {
  const std::wstring name = shownAs.empty() ? path : shownAs;
  const auto describe = [&](const std::wstring& reason) {
    problem = L"the plug-in file \"" + name + L"\" " + reason;
  };
  if (const std::wstring reason = problemBeforeLoading(path); !reason.empty()) {
    describe(reason);
    return nullptr;
  }
  // No "cannot load" message boxes from the system: the host reports the problem itself.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(path.c_str());
  // The code is read straight after the load, before any other call, so it is LoadLibraryW's own.
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  if (module == nullptr) {
    describe(problemOfFailedLoad(path, error));
    return nullptr;
  }
  // GetProcAddress returns a generic function pointer; passing through void* converts it to the
  // entry's type.
  auto entry =
      reinterpret_cast<XmodelerEntry>(reinterpret_cast<void*>(GetProcAddress(module, "_Xmodeler")));
  if (entry == nullptr) {
    // The module is freed here because no PluginLibrary will own it.
    FreeLibrary(module);
    describe(L"is a DLL but not a plug-in of this host: it has no export named _Xmodeler");
    return nullptr;
  }
  // new is used rather than make_unique because the constructor is private.
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(module, entry, name));
}

PluginLibrary::~PluginLibrary() { FreeLibrary(module_); }

PluginLibrary::Call PluginLibrary::makeRandomPath(HWND window, HostInterface* host,
                                                  std::optional<std::int64_t> clockSecond) const {
  const PluginClock clock(module_, clockSecond);
  Call call;
  call.clockWatched = clock.watching();
  // A second to show that the plug-in cannot be shown is no replay: the call does not happen.
  if (clockSecond && !call.clockWatched) return call;
  call.result = entry_(window, 0, host);
  call.secondsRead = clock.secondsRead();
  return call;
}

std::wstring defaultPluginPath() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    // A length equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call repeats.
    if (length < exe.size()) {
      exe.resize(length);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  const std::size_t slash = exe.find_last_of(L"\\/");
  // With no separator in the path, only the bare file name is returned.
  return (slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1)) + L"vagrel.dll";
}
