// Test-only failure points. In a build with VAGREL_FAULT_INJECTION a point fails when the
// environment variable VAGREL_INJECT_FAULT names it; every other build compiles the points away.
#pragma once

#ifdef VAGREL_FAULT_INJECTION
bool faultInjected(const char* point);
#else
inline bool faultInjected(const char*) { return false; }
#endif
