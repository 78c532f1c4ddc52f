// The reference host without a user: the plug-in called once through the document, its dialog
// answered by keys as a user would, the call held against the contract and the path against the
// independent model, and the results left in a folder: all of them, or none.
#pragma once

#include <windows.h>

#include <string>

#include "host/reference/host_arguments.h"
#include "host/reference/host_document.h"

// The run with the arguments given, in the window `view`, which shows `document`. Returns the
// process's exit status; prints one summary line on standard output, or the failure on
// standard error in one line that also says what became of the folder.
int runHeadless(HostDocument& document, HWND view, const HostArguments& arguments);

// A run that cannot begin, for want of a plug-in or a window: the failure in the same words;
// returns `status`.
int failHeadlessRun(const HeadlessOptions& options, const std::wstring& problem, ExitStatus status);

// What an interruption of the run prints (interruption.h), in the same words.
std::string interruptedLine(const HeadlessOptions& options);
