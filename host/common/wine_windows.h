// Under Wine on a display without a window manager, every top-level window that closes waits
// about two seconds for a manager that never answers. A program that runs without a user asks
// Wine to leave its own windows unmanaged; one that a user works with under a window manager
// wants them managed. On Windows this does nothing.
#pragma once

// Before the program's first window: Wine reads the setting, kept per program name, when it
// makes one. True when the setting is in place (or not needed because this is not Wine).
bool setWindowsManagedUnderWine(bool managed);

// Whether the program runs under Wine.
bool runningUnderWine();
