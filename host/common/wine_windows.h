// Under Wine on a display without a window manager, every top-level window that closes waits
// about two seconds for a manager that never answers. A program that runs without a user asks
// Wine to leave its own windows unmanaged; one that a user works with under a window manager
// wants them managed. On Windows this does nothing.
#pragma once

#include <string>

// Before the program's first window: Wine reads the setting, kept per program name, when it
// makes one. True when the setting is in place (or not needed because this is not Wine).
bool setWindowsManagedUnderWine(bool managed);

// On a display without a window manager nobody draws the title bars: with true, Wine draws them
// itself for this program's windows, so that a screenshot shows them; false leaves them to the
// window manager again. Before the program's first window, like the above.
bool setTitleBarsDrawnByWine(bool drawn);

// Whether the program runs under Wine.
bool runningUnderWine();

// The path under Wine's host system for a Windows path ("Z:\\home\\x" is "/home/x"), as its user
// knows it; empty on Windows or when there is none.
std::wstring hostSystemPath(const std::wstring& windowsPath);
