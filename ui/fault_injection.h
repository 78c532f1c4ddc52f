// Test-only failure points. A build with VAGREL_FAULT_INJECTION throws at the point named by
// the environment variable VAGREL_INJECT_FAULT; every other build compiles the points away.
#pragma once

#ifdef VAGREL_FAULT_INJECTION
void injectFault(const char* point);
#else
inline void injectFault(const char*) {}
#endif
