#include "plugin/plugin_entry.h"

#include "ui/allocation.h"

#include "parameters/parameter_dialog.h"
#include "path/random_path.h"
#include "plugin/plugin_state.h"
#include "ui/module.h"
#include "ui/window.h"

namespace {

// One call at a time in the whole process: a call's state lives in process-wide globals.
LONG volatile callInProgress = 0;

bool invoke(HWND window, HostInterface* host) {
  hostInterface = host;
  hostWindow = window;
  // Release deletes the module object at the end of every call; later calls need their own.
  if (pluginModule == nullptr && pluginInstance != nullptr) {
    pluginModule = new (noThrow) TModule(pluginModuleName, pluginInstance);
  }
  parentAlias = GetWindowPtr(hostWindow, nullptr);
  if (parentAlias == nullptr) parentAlias = new (noThrow) TWindow(hostWindow, pluginModule);

  // A cancel, and a dialog that could not be made or run, leave the model as it was.
  const int result = parentAlias != nullptr ? runParameterDialog() : dialogFailed;
  if (result == IDCANCEL || result == dialogFailed) {
    releaseUiObjects();
    return false;
  }

  const HCURSOR cursorBeforeWait = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const std::int32_t verticesBefore = *hostInterface->vertexCount;
  const std::int32_t edgesBefore = *hostInterface->edgeCount;
  generateRandomPath();
  // The host's counts say whether its model changed: a host that refused the first vertex has
  // nothing to be told, and one that added more than it was asked for has.
  const bool changed =
      *hostInterface->vertexCount != verticesBefore || *hostInterface->edgeCount != edgesBefore;
  if (changed) hostInterface->notifyModelChanged();
  releaseUiObjects();
  SetCursor(cursorBeforeWait);
  return changed;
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
  const bool added = invoke(window, host);
  InterlockedExchange(&callInProgress, 0);
  return added;
}
