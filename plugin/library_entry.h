// The library's attach handler, exported undecorated as `DllEntryPoint`. The loader reaches it
// through DllMain, after the C and C++ run-time have been set up.
#pragma once

#include <windows.h>

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);
