// Points one function that a loaded module imports at another function for as long as the
// object lives, and puts the original back when it goes. The host owns its process: this is how
// it shows a plug-in a chosen clock second, or watches what the plug-in asks of the system,
// without changing a byte of the plug-in's file.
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
