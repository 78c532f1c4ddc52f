// Why a file cannot be loaded as a plug-in, told so that the user can do something about it:
// the file is looked at before the loader sees it (missing, a folder, not a program, truncated,
// damaged, 64-bit, an .exe, a DLL it needs nowhere to be found), and a load the loader refused
// is explained as far as the file allows.
//
// Each answer is the rest of a sentence whose subject is the file ("is truncated: ..."), so
// that the caller names the file the way its user wrote it.
#pragma once

#include <windows.h>

#include <string>

// Empty when nothing in the file or around it stops it from loading as a 32-bit plug-in.
std::wstring problemBeforeLoading(const std::wstring& path);

// After LoadLibrary refused the file with `error`: the reason.
std::wstring problemOfFailedLoad(const std::wstring& path, DWORD error);

// The first DLL that the file needs, or that one of the DLLs it needs needs, which the loader
// will not find beside the host program, in the system folders or on PATH: "b.dll" or
// "c.dll, which b.dll needs"; empty when all are there.
std::wstring missingLibrary(const std::wstring& path);

// The text of a system error code, without its closing full stop.
std::wstring systemMessage(DWORD code);
