// Paths as Windows resolves them: the file a loaded module came from, and a path that counts
// from the current folder made whole.
#pragma once

#include <windows.h>

#include <string>

// The whole path, however long; null: the running program.
std::wstring moduleFile(HMODULE module = nullptr);

// A relative path is meant from where the user stands, not from wherever a loader would search.
std::wstring fullPath(const std::wstring& path);
