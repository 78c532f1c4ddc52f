// The reference host without a user: open the window, call the plug-in once, answer its
// dialog by keys as a user would, and leave the results in a folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/reference/host_window.h"

struct HeadlessOptions {
  // Typed over the fields' texts where given; the others are confirmed as the dialog shows them.
  std::optional<std::wstring> vertexText;
  std::array<std::optional<std::wstring>, 3> ratioTexts;
  // The second the plug-in's clock shows during the call; none: the real time.
  std::optional<std::int64_t> clockSecond;
  std::wstring outDirectory = L"out";
  std::wstring dialogScreenshot;  // optional: a picture of the dialog before it is confirmed
  std::wstring pluginArgument;    // the plug-in file as given, for the command that replays the run
  int timeoutSeconds = 60;        // for the plug-in's call, the dialog included
  bool timings = false;           // prints where the time went
};

// Returns the process exit code: 0 when every step worked; prints one summary line on
// standard output and each failure, in plain words, on standard error.
int runHeadless(HostWindow& window, HostModel& model, const HeadlessOptions& options);
