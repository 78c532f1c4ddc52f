// The child process's side of a check: the check named on its command line run on the host
// thread, against a plain host window, with a dialog driver that answers every window the
// plug-in shows, and its verdict reported.
#pragma once

#include <cstdint>
#include <string>

// Returns the process's exit code: 0 when the check passed, warned or was skipped.
int runChild(const std::string& pluginPath, const std::string& checkName, std::uint32_t seed,
             bool vagrel, bool strict, const std::string& reportPath,
             const std::string& progressName);
