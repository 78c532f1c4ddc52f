// Ctrl-C and Ctrl-Break (SIGINT under Wine) for the whole life of the reference host's process.
// The handler is installed before the host does anything else and is never taken away, so that
// an interruption is answered at every moment, and exactly once:
//   - while a run has nothing on disk (and always in the window), the process ends at once with
//     the interruption's line, status 130;
//   - while a run's files are written, each write after it fails; the run removes what it wrote
//     and then ends with the same line (`end`);
//   - once the files are being put in place, or once the run has ended with a line of its own,
//     the interruption changes nothing: that line and its status stand.
#pragma once

#include <atomic>
#include <string>

namespace interruption {

// Installs the handler; an interruption prints "vagrel-host: " + `line`. Then, when the
// environment names a file in VAGREL_HOST_READY_FILE (a Windows path), makes it: a script that
// runs the host waits for it before it passes a Ctrl-C on, because before this handler Wine ends
// the process at a Ctrl-C with status 0 and without a word.
void install(const std::string& line);

// The run's files are about to be written: from now on an interruption makes the writes fail
// (`stopFlag`) instead of ending the process.
void writingBegins();
const std::atomic<bool>* stopFlag();
bool interrupted();

// False when the run was interrupted; otherwise the files go into place, and an interruption no
// longer counts.
bool mayPutInPlace();

// Before the run ends with a line of its own (a failure, the time limit): false when it was
// interrupted and must end with `end` instead; otherwise an interruption no longer counts.
bool mayEnd();

// Prints the interruption's line; returns the exit status for it.
int end();

}  // namespace interruption
