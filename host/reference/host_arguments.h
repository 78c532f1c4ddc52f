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

// scripts/run.sh names itself here, as the user typed it, for the commands the host prints.
inline constexpr char runScriptVariable[] = "VAGREL_HOST_RUN_SCRIPT";

// A text to type into the control of a window the plug-in shows.
struct TypedText {
  int controlId = 0;
  std::string text;
  std::string given;         // the argument as the user gave it, for a message: "--type 101=5"
  bool vagrelField = false;  // given as --vertices or --ratios: for Vagrel's dialog alone
};

struct HeadlessOptions {
  // Typed over the texts of these controls, in the order given; a control given twice takes the
  // last text. The others are confirmed as the windows show them.
  std::vector<TypedText> typed;
  bool cancel = false;  // Escape instead of Enter on every window
  // The second the plug-in's clock shows during the call; none: the real time.
  std::optional<std::int64_t> clockSecond;
  std::string outFolder = "out";
  bool outGiven = false;
  std::string dialogScreenshot;  // optional: a picture of the dialog before it is confirmed
  int timeoutSeconds = 60;       // for the plug-in's call, the dialog included
  bool timings = false;          // prints where the time went

  // The text given for the control `id`, or null.
  const TypedText* typedFor(int id) const;
};

struct HostArguments {
  // How the user started the host, for the commands the replay line and the messages name: the
  // script, as typed at a POSIX shell; or, when that is empty, the program as typed at a Windows
  // prompt, whose quoting the commands then take.
  std::string runScript = "scripts/run.sh";
  std::string programTyped;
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

// The line a wrong argument is reported with, the program's name first, then how `arguments`
// say the host was started, to list the arguments with --help.
std::string argumentErrorLine(const std::string& problem, const HostArguments& arguments);

// The host's --help: its usage in the words of the command `arguments` say the host was started
// with (the script, or the program at a Windows prompt), what it does, and its exit statuses.
std::string hostHelp(const HostArguments& arguments);
