// The command that makes a headless run's path again: pasted into a POSIX shell in the project
// folder, or into the Windows prompt the host was started from, it gives the same texts to the
// plug-in's windows, the same model settings and the same clock second, with the plug-in and the
// folder where the user named them. Portable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/common/command_words.h"
#include "host/reference/host_arguments.h"

struct ReplayedRun {
  // The vertex count and the three ratios that Vagrel's "Make Random Path" dialog was confirmed
  // with, replayed as --vertices and --ratios. None for another plug-in's windows: the --type
  // texts given are replayed.
  std::optional<std::array<std::string, 4>> vagrelTexts;
  double referenceLength = 0;
  std::array<std::int32_t, 3> cursor{};
  std::optional<std::int64_t> clockSecond;  // none: the plug-in read no clock
};

std::string replayCommand(const HostArguments& arguments, const ReplayedRun& run);

// The command that started the host, without its arguments: "bash scripts/run.sh", or the program
// as typed at a Windows prompt.
std::string hostCommandOf(const HostArguments& arguments);
