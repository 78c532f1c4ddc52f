#include "host/common/wine_windows.h"

#include <windows.h>

#include <string>

#include "host/common/file_name.h"
#include "host/common/file_paths.h"
#include "host/common/text.h"

namespace {

// Sets a value of Wine's X11 driver for this program alone, or takes it away: Wine reads these
// settings, kept per program name, when the program makes its first window.
bool setX11Setting(const char* name, const char* value) {
  if (!runningUnderWine()) return true;
  const std::wstring key =
      L"Software\\Wine\\AppDefaults\\" + fileNameOf(moduleFile()) + L"\\X11 Driver";
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG result =
      value == nullptr
          ? RegDeleteValueA(handle, name)
          : RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::string(value).size() + 1));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS || (value == nullptr && result == ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Managed and Decorated are Wine's defaults: the values are only ever there to turn them off.
bool setWindowsManagedUnderWine(bool managed) {
  return setX11Setting("Managed", managed ? nullptr : "N");
}

bool setTitleBarsDrawnByWine(bool drawn) {
  return setX11Setting("Decorated", drawn ? "N" : nullptr);
}

std::wstring hostSystemPath(const std::wstring& windowsPath) {
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  static const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(windowsPath.c_str());
  if (name == nullptr) return {};
  const std::wstring path = widen(name);
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}
