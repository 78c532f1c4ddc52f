/*
 * Defines the plug-in's process-wide state; every value starts null until process attach or a call
 * sets it.
 */
#include "plugin/plugin_state.h"

HostInterface* hostInterface = nullptr;
HostWindowHandle hostWindow = nullptr;
struct HINSTANCE__* pluginInstance = nullptr;
TModule* pluginModule = nullptr;
TWindow* parentAlias = nullptr;
