// What one call of a plug-in's entry came to, as the host that made it saw it: the one type for
// a call's result in every host of ours. Each part is filled by what watched it, and keeps its
// default where nothing did: the loader fills the entry's frame and the clock, the dialog
// driver the dialog, and the reference host's document the model and the host's counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/entry_call.h"
#include "host/common/host_binding.h"

// The plug-in's clock during the call.
struct CallClock {
  std::int64_t before = 0;  // the real time, in whole seconds since 1970, just before the call
  std::int64_t after = 0;   // ... and just after it
  std::optional<std::int64_t> shown;  // the second the host showed the plug-in instead
  bool watched = false;               // the host saw what the plug-in read of its clock
  std::vector<std::int64_t> read;     // ... and this is what it read, in order

  // The seeds of the seconds the call spanned: their low 32 bits.
  std::uint32_t firstSeed() const { return static_cast<std::uint32_t>(before); }
  std::uint32_t lastSeed() const { return static_cast<std::uint32_t>(after); }
};

// The host's model around the call.
struct ModelChange {
  std::int32_t verticesBefore = 0;
  std::int32_t edgesBefore = 0;
  std::int32_t verticesAdded = 0;
  std::int32_t edgesAdded = 0;
  // Reservations or appends the host could not honour for want of memory: its matter.
  std::int32_t failedAllocations = 0;
};

struct PluginCall {
  bool made = false;    // the entry was called: there was a plug-in, and a second it could be shown
  bool result = false;  // its one-byte result: true when it reports a changed model
  EntryFrame frame;
  CallClock clock;
  DialogRun dialog;  // the windows it showed, as the dialog driver answered them
  // The texts of Vagrel's "Make Random Path" dialog as it went away, where the host watched it.
  std::optional<std::array<std::string, 4>> confirmedTexts;
  ModelChange model;
  HostCallCounts hostCalls;  // the plug-in's calls into the host and the rules they broke

  bool hostOutOfMemory() const { return model.failedAllocations > 0; }
};
