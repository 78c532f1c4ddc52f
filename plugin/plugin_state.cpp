#include "plugin/plugin_state.h"

HWND hostWindow = nullptr;
HINSTANCE pluginInstance = nullptr;
TModule* pluginModule = nullptr;
TWindow* parentAlias = nullptr;
