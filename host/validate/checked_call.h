// Calls the plug-in's entry the way the host contract says (three 32-bit arguments pushed right
// to left, the caller removes them) and reports what the callee did to the caller's frame: how
// far the stack pointer moved and whether the registers the callee must keep were kept.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plugin/host_interface.h"

struct EntryFrame {
  std::int32_t stackMoved = 0;  // bytes; 0 when the callee left its arguments to the caller
  bool registersKept = true;    // EBX, ESI, EDI and EBP as before the call
};

bool callEntry(void* entry, HWND window, std::int32_t ignored, HostInterface* host, EntryFrame& frame);
