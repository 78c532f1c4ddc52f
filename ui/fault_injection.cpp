#include "ui/fault_injection.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "ui/ui_error.h"

void injectFault(const char* point) {
  char chosen[64] = {};
  const DWORD length = GetEnvironmentVariableA("VAGREL_INJECT_FAULT", chosen, sizeof chosen);
  if (length == 0 || length >= sizeof chosen || std::strcmp(chosen, point) != 0) return;
  // Running out of memory is the failure a constructor can meet; anything later is the layer's.
  if (std::strstr(point, "construct") != nullptr) throw std::bad_alloc();
  throw TUiError(point);
}
