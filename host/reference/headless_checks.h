// What a headless run holds a call to before it keeps its results: the call itself against the
// contract, for any plug-in; and where the call showed Vagrel's "Make Random Path" dialog, the
// path against the texts the dialog was confirmed with and against the independent model, which
// finds the clock second that seeded it. Each gives empty when the call passed, otherwise why the
// run fails: the plug-in's failure, unless it says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/common/dialog_driver.h"
#include "host/reference/headless_messages.h"
#include "host/reference/host_document.h"

// It happened, kept the contract, and found room for everything in the host. `secondShown`: the
// run asked to show the plug-in a clock second.
RunFailure callProblem(const PluginCall& call, bool secondShown);

// Vagrel's result for the key that answered its dialog: true after Enter, false after Escape.
std::string vagrelResultProblem(const PluginCall& call, bool cancelled);

// As many vertices and edges as the texts ask for, each edge joining two consecutive vertices,
// the host's own bytes intact, the first vertex at the cursor.
std::string pathProblem(const HostModel& model, const PluginCall& call,
                        const std::array<std::string, 4>& texts);

struct PathSeed {
  std::string text;                    // for the summary line
  std::optional<std::int64_t> second;  // the one to replay it with, when it is known
};

// When the host saw the plug-in read its clock once, the path must be that second's; otherwise
// the seconds the call lasted are searched. Ranges beyond the window are searched as the
// generator limits them.
std::string seedProblem(const HostModel& model, const PluginCall& call,
                        const std::array<std::string, 4>& texts, PathSeed& seed);
