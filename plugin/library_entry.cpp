#include "plugin/library_entry.h"

#include "ui/allocation.h"

#include "plugin/plugin_state.h"
#include "ui/module.h"

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  pluginInstance = instance;
  // A module object from an earlier attach stands for that attach's instance.
  delete pluginModule;
  pluginModule = nullptr;
  if (instance == nullptr) return TRUE;
  // Without memory the object stays null; the entry makes it when a call finds none.
  pluginModule = new (noThrow) TModule(pluginModuleName, instance);
  return TRUE;
}

// The run-time's start-up calls DllMain once its own initialisation is done.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return DllEntryPoint(instance, reason, reserved);
}
