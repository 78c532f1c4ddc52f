#include "plugin/plugin_entry.h"

#include "parameters/parameter_dialog.h"
#include "path/random_path.h"
#include "plugin/plugin_state.h"
#include "ui/fault_injection.h"
#include "ui/module.h"
#include "ui/window.h"

namespace {

// One call at a time in the whole process: the call's state lives in process-wide globals.
LONG volatile callInProgress = 0;

class CallClaim {
 public:
  CallClaim() : claimed_(InterlockedCompareExchange(&callInProgress, 1, 0) == 0) {}
  ~CallClaim() {
    if (claimed_) InterlockedExchange(&callInProgress, 0);
  }
  CallClaim(const CallClaim&) = delete;
  CallClaim& operator=(const CallClaim&) = delete;
  bool claimed() const { return claimed_; }

 private:
  bool claimed_;
};

// Holds the cursor shown before the wait cursor, and shows it again however the call ends.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

bool invoke(HWND window, HostInterface* host) {
  hostInterface = host;
  hostWindow = window;
  // Release deletes the module object at the end of every call; later calls need their own.
  if (pluginModule == nullptr && pluginInstance != nullptr) {
    pluginModule = new TModule(pluginModuleName, pluginInstance);
  }
  parentAlias = GetWindowPtr(hostWindow, nullptr);
  if (parentAlias == nullptr) parentAlias = new TWindow(hostWindow, pluginModule);

  if (runParameterDialog() == IDCANCEL) {
    releaseUiObjects();
    return false;
  }

  std::int32_t added = 0;
  {
    WaitCursor waitCursor;
    injectFault("entry-wait-cursor");
    added = generateRandomPath();
    // Not even the first vertex could be added: the model is as it was.
    if (added > 0) hostInterface->notifyModelChanged();
    releaseUiObjects();
  }
  return added > 0;
}

}  // namespace

void releaseUiObjects() {
  if (parentAlias != nullptr) {
    delete parentAlias;
    parentAlias = nullptr;
  }
  if (pluginModule != nullptr) {
    delete pluginModule;
    pluginModule = nullptr;
  }
}

extern "C" bool VAGREL_CALL _Xmodeler(HWND window, std::int32_t, HostInterface* host) {
  if (host == nullptr) return false;
  CallClaim claim;
  if (!claim.claimed()) return false;
  try {
    return invoke(window, host);
  } catch (...) {
    // Nothing may unwind into the host: a failure of the layer ends the call like a cancel.
    releaseUiObjects();
    return false;
  }
}
