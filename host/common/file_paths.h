// The file a loaded module came from.
#pragma once

#include <windows.h>

#include <string>

// The whole path, however long; null: the running program.
std::wstring moduleFile(HMODULE module = nullptr);
