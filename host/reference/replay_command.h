// The command that makes a headless run's path again, pasted into a POSIX shell in the project
// folder: the texts the dialog was confirmed with, the model's settings, the clock second that
// seeded the path, and the plug-in and the folder where the user named them. Portable.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/reference/host_arguments.h"

struct ReplayedRun {
  std::array<std::string, 4> texts;  // the vertex count and the three ratios, as confirmed
  double referenceLength = 0;
  std::array<std::int32_t, 3> cursor{};
  std::int64_t clockSecond = 0;
};

std::string replayCommand(const HostArguments& arguments, const ReplayedRun& run);

// One word as a POSIX shell reads it back: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& word);
