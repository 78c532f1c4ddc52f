// The reference host without a user: open the window, call the plug-in once, answer its
// dialog by keys as a user would, and leave the results in a folder.
#pragma once

#include <array>
#include <string>

#include "host/reference/host_window.h"

struct HeadlessOptions {
  // Empty: confirm the dialog's own defaults with Enter. Otherwise typed into the fields.
  std::wstring vertexText;
  std::array<std::wstring, 3> ratioTexts;
  bool typeValues = false;
  std::wstring outDirectory = L"out";
  std::wstring dialogScreenshot;  // optional: a picture of the dialog before it is confirmed
  int timeoutSeconds = 60;
};

// Returns the process exit code: 0 when every step worked; prints one summary line on
// standard output and each failure, in plain words, on standard error.
int runHeadless(HostWindow& window, HostModel& model, const HeadlessOptions& options);
