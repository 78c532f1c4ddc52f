#include "plugin/plugin_entry.h"

#include "parameters/parameter_dialog.h"
#include "path/random_path.h"
#include "plugin/plugin_state.h"
#include "ui/fault_injection.h"
#include "ui/module.h"
#include "ui/window.h"

namespace {

// One call at a time in the whole process: a call's state lives in process-wide globals.
LONG volatile callInProgress = 0;

// The cursor shown before the wait cursor, while the wait cursor is up.
HCURSOR cursorBeforeWait = nullptr;
bool waitCursorShown = false;

void restoreCursor() {
  if (!waitCursorShown) return;
  SetCursor(cursorBeforeWait);
  waitCursorShown = false;
}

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

  cursorBeforeWait = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  waitCursorShown = true;
  injectFault("entry-wait-cursor");
  const std::int32_t added = generateRandomPath();
  // Not even the first vertex could be added: the model is as it was.
  if (added > 0) hostInterface->notifyModelChanged();
  releaseUiObjects();
  restoreCursor();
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
  if (InterlockedCompareExchange(&callInProgress, 1, 0) != 0) return false;
  bool added = false;
  try {
    added = invoke(window, host);
  } catch (...) {
    // Nothing may unwind into the host: a failure of the layer ends the call like a cancel.
    releaseUiObjects();
    restoreCursor();
  }
  InterlockedExchange(&callInProgress, 0);
  return added;
}
