#include "host/reference/plugin_library.h"

#include <utility>

#include "host/common/pe_image.h"
#include "host/common/plugin_clock.h"

namespace {

// Looks into the file's headers first, so that the usual mistakes get a precise reason
// instead of the loader's generic one.
bool describeUnsuitableFile(const std::wstring& path, std::wstring& problem) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    problem = L"The plug-in file \"" + path + L"\" does not exist.";
    return true;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    problem = L"\"" + path + L"\" is a folder, not a plug-in file.";
    return true;
  }
  const PeImage image = PeImage::fromFile(path);
  const std::wstring notDll = L"\"" + path + L"\" is not a loadable 32-bit Windows DLL: ";
  switch (image.problem()) {
    case PeImage::Problem::unreadable:
      problem = L"The plug-in file \"" + path + L"\" cannot be opened for reading.";
      return true;
    case PeImage::Problem::notMz:
      problem = notDll + L"it is not a Windows program file at all.";
      return true;
    case PeImage::Problem::notPe:
      problem = notDll + L"it is an old DOS program or a damaged file.";
      return true;
    case PeImage::Problem::notPe32:
    case PeImage::Problem::damaged:
    case PeImage::Problem::none: break;
  }
  if (image.fileHeader().Machine != IMAGE_FILE_MACHINE_I386) {
    problem = notDll +
              L"it is built for another processor (a 64-bit file?); "
              L"this host and the plug-in are 32-bit x86.";
    return true;
  }
  if (!(image.fileHeader().Characteristics & IMAGE_FILE_DLL)) {
    problem = notDll + L"it is a program (.exe), not a library.";
    return true;
  }
  if (image.problem() != PeImage::Problem::none) {
    problem = notDll + L"its headers are damaged.";
    return true;
  }
  return false;
}

std::wstring systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message =
      length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::wstring& path,
                                                   std::wstring& problem) {
  if (describeUnsuitableFile(path, problem)) return nullptr;
  // No "cannot load" message boxes from the system: the host reports the problem itself.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(path.c_str());
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  if (module == nullptr) {
    if (error == ERROR_MOD_NOT_FOUND) {
      problem = L"\"" + path + L"\" could not be loaded: a DLL it needs is missing.";
    } else if (error == ERROR_BAD_EXE_FORMAT) {
      problem = L"\"" + path + L"\" is not a loadable 32-bit Windows DLL.";
    } else {
      problem = L"\"" + path + L"\" could not be loaded (" + systemMessage(error) + L").";
    }
    return nullptr;
  }
  auto entry =
      reinterpret_cast<XmodelerEntry>(reinterpret_cast<void*>(GetProcAddress(module, "_Xmodeler")));
  if (entry == nullptr) {
    FreeLibrary(module);
    problem =
        L"\"" + path + L"\" is a DLL but not a Vagrel plug-in: it has no export named _Xmodeler.";
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(module, entry, path));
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
    if (length < exe.size()) {
      exe.resize(length);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  const std::size_t slash = exe.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1)) + L"vagrel.dll";
}
