// How the headless run tells a failure: one line on standard error that ends with what became of
// the result folder.
#pragma once

#include <string>

#include "host/reference/host_arguments.h"

// One line, the program's name first, written straight to the handle: an interruption's thread
// may print while the run's thread holds the C library's stream.
void printError(const std::string& line);

// The folder as the user typed it, as a folder: "out/".
std::string folderShown(const std::string& typed);

// What a failed run leaves in `options.outFolder`, in the words that end its message.
std::string keptClause(const HeadlessOptions& options);

// Why a run fails, and the exit status that says whose failure it is.
struct RunFailure {
  std::string why;  // empty: none
  ExitStatus status = exitPluginFailed;
};
