// Files the Windows tests use lie beside the test program, wherever the build put it.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring besideTest(const std::wstring& name) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}
