// Calls a plug-in's entry the way the host contract says (three 32-bit arguments pushed right to
// left, removed by the caller) and reports what the callee did to the caller's frame, so that a
// callee with the wrong convention is reported instead of wrecking the caller.
#pragma once

#include <cstdint>

#include "plugin/host_interface.h"

struct EntryCall {
  std::uint32_t returned = 0;   // the whole EAX; only its low byte is the result
  std::int32_t stackMoved = 0;  // bytes; 0 when the callee left its arguments to the caller
  bool registersKept = true;    // EBX and EDI, which the callee must keep, as before the call
  bool result() const { return (returned & 0xFF) != 0; }
};

EntryCall callEntry(XmodelerEntry entry, HostWindowHandle window, std::int32_t ignored,
                    HostInterface* host);
