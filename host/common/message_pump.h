// The calling thread's window messages, run the way a program's message loop runs them: one
// copy for the host programs, their tests and their benchmarks.
#pragma once

#include <windows.h>

#include <chrono>

// Runs the messages waiting in the queue until none are left. Keys that `accelerators` names
// become commands of `window`, as in the program's own loop.
void pumpMessages(HWND window = nullptr, HACCEL accelerators = nullptr);

// Runs messages for a while, so that the display's answers to new and closed windows arrive
// before the next step.
void pumpMessagesFor(std::chrono::milliseconds duration);

// The program's loop: runs messages until WM_QUIT, and returns its exit code.
int runMessageLoop(HWND window, HACCEL accelerators);
