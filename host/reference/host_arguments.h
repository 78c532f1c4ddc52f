// The reference host's command line: every argument, what it takes, and the one reading of them,
// for the program under Wine and for the check that scripts/run.sh makes before it starts the
// display and Wine, so that a wrong argument is told at once.
//
// Portable, with texts in UTF-8 and paths as the user typed them: the host resolves them where
// it runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/exit_status.h"
#include "host/common/option_table.h"

// The command a user runs the host with, in the project folder: what the replay line and the
// messages name.
inline constexpr char hostCommand[] = "bash scripts/run.sh";

struct HeadlessOptions {
  // Typed over the fields' texts where given; the others are confirmed as the dialog shows them.
  std::optional<std::string> vertexText;
  std::array<std::optional<std::string>, 3> ratioTexts;
  // The second the plug-in's clock shows during the call; none: the real time.
  std::optional<std::int64_t> clockSecond;
  std::string outFolder = "out";
  bool outGiven = false;
  std::string dialogScreenshot;  // optional: a picture of the dialog before it is confirmed
  int timeoutSeconds = 60;       // for the plug-in's call, the dialog included
  bool timings = false;          // prints where the time went
};

struct HostArguments {
  std::string plugin;  // as typed; empty: vagrel.dll beside the program
  double referenceLength = 100.0;
  std::array<std::int32_t, 3> cursor{};
  bool help = false;
  bool headless = false;
  HeadlessOptions run;  // only with `headless`
};

// Empty when the arguments are fine; otherwise one line that names the argument and what it
// takes. Beyond their form it checks what can be checked before the run: an --out that names a
// file.
std::string readHostArguments(const std::vector<std::string>& args, HostArguments& arguments);

// The line a wrong argument is reported with, the program's name first.
std::string argumentErrorLine(const std::string& problem);

// The host's --help: its usage, what it does, and its exit statuses.
std::string hostHelp();
