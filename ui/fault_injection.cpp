/*
 * Reads VAGREL_INJECT_FAULT on each call; only a whole, untruncated value equal to the point
 * matches.
 */
#include "ui/fault_injection.h"

#include <windows.h>

#include <cstring>

bool faultInjected(const char* point) {
  char chosen[64] = {};
  const DWORD length = GetEnvironmentVariableA("VAGREL_INJECT_FAULT", chosen, sizeof chosen);
  return length != 0 && length < sizeof chosen && std::strcmp(chosen, point) == 0;
}
