// Calls a plug-in's entry the way the host contract says (three 32-bit arguments pushed right to
// left, removed by the caller) and reports what the callee did to the caller's frame and to the
// thread's floating-point settings, so that a callee with the wrong convention is reported
// instead of wrecking the caller.
#pragma once

#include <cstdint>

#include "host/common/floating_point_control.h"
#include "plugin/host_interface.h"

// What the entry left of the caller's frame and settings: a part of a call's result.
struct EntryFrame {
  std::uint32_t returned = 0;   // the whole EAX; only its low byte is the result
  std::int32_t stackMoved = 0;  // bytes; 0 when the callee left its arguments to the caller
  bool registersKept = true;    // EBX and EDI, which the callee must keep, as before the call
  FloatingPointControl controlBefore;  // the thread's settings as the entry found them
  FloatingPointControl controlAfter;   // and as it left them
  bool result() const { return (returned & 0xFF) != 0; }
};

// With `control`, the thread has these settings for the entry alone: set just before it and the
// caller's own put back just after, so that no code of the host runs under them.
EntryFrame callEntry(XmodelerEntry entry, HostWindowHandle window, std::int32_t ignored,
                     HostInterface* host, const FloatingPointControl* control = nullptr);
