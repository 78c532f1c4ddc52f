// Points one function that a loaded module imports at another function for as long as the
// object lives, and puts the original back when it goes. The host owns its process: this is how
// it shows a plug-in a chosen clock second, or watches what the plug-in asks of the system,
// without changing a byte of the plug-in's file. ExportRedirect does the same at the other end,
// for modules that are yet to be loaded.
#pragma once

#include <windows.h>

class ImportRedirect {
 public:
  // `library` is matched without regard to case. Not active when the module does not import the
  // function by name.
  ImportRedirect(HMODULE module, const char* library, const char* function,
                 const void* replacement);
  ~ImportRedirect();
  ImportRedirect(const ImportRedirect&) = delete;
  ImportRedirect& operator=(const ImportRedirect&) = delete;

  bool active() const { return slot_ != nullptr; }
  // The function the module imported; call it to pass a call on.
  const void* original() const { return original_; }

 private:
  const void** slot_ = nullptr;
  const void* original_ = nullptr;
};

// Points one function that a loaded library exports at another function for as long as the
// object lives: every module whose imports the loader resolves meanwhile, and every lookup by
// name, gets the replacement. A library loaded later has its imports of it redirected before its
// attach runs, which an ImportRedirect made after the load cannot see. Modules loaded before keep
// what they had. 32-bit only: the export table holds the replacement as an offset from the
// library's base, which wraps around the address space to wherever the replacement lies.
class ExportRedirect {
 public:
  // Not active when `library` is not loaded or does not export the function by name. Whoever
  // passes calls on finds the original by GetProcAddress before the redirect is made: once it
  // is, calls may arrive at any moment, from any thread.
  ExportRedirect(const char* library, const char* function, const void* replacement);
  ~ExportRedirect();
  ExportRedirect(const ExportRedirect&) = delete;
  ExportRedirect& operator=(const ExportRedirect&) = delete;

  bool active() const { return slot_ != nullptr; }

 private:
  DWORD* slot_ = nullptr;
  DWORD original_ = 0;  // the entry as it was: an offset, or a forwarder's
};
