// vagrel-host-arguments: the reference host's own reading of its arguments, built natively, so
// that scripts/run.sh answers --help and reports a wrong argument before it starts the display
// and Wine, which take a second or more.
//
// It prints what the host would print without running (the usage, or the line that names the
// wrong argument) and exits with the host's status for it; it prints nothing and exits 0 when
// the host has a run to make.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/reference/host_arguments.h"

int main(int count, char** raw) {
  const std::vector<std::string> args(raw + 1, raw + count);
  HostArguments arguments;
  if (const char* script = std::getenv(runScriptVariable)) arguments.runScript = script;
  if (const std::string problem = readHostArguments(args, arguments); !problem.empty()) {
    std::fprintf(stderr, "%s\n", argumentErrorLine(problem, arguments).c_str());
    return exitArguments;
  }
  if (arguments.help) std::fputs(hostHelp(arguments).c_str(), stdout);
  return exitSuccess;
}
