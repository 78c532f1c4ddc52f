// The plug-in's process-wide state: zero at load, written at attach and, during a call, on the
// thread that calls the entry. Nothing here is shared with the host.
#pragma once

#include "plugin/host_interface.h"

class TModule;
class TWindow;

// The current call's record: set by the entry at the start of every call, null at load.
extern HostInterface* hostInterface;
// The last call's host window; read only to make the parent object.
extern HostWindowHandle hostWindow;
// The library's own instance, kept from process attach.
extern struct HINSTANCE__* pluginInstance;
// The module object through which the dialog finds its template in the library's resources.
extern TModule* pluginModule;
// The object standing for the host's window during one call; the dialog's parent.
extern TWindow* parentAlias;

// The module object's name; nothing reads it back.
inline constexpr char pluginModuleName[] = "winmod.exe";
