// The plug-in's process-wide state besides the host record: zero at load, written at attach
// and, during a call, on the thread that calls the entry.
#pragma once

#include <windows.h>

class TModule;
class TWindow;

// The last call's host window; read only to make the parent object.
extern HWND hostWindow;
// The library's own instance, kept from process attach.
extern HINSTANCE pluginInstance;
// The module object through which the dialog finds its template in the library's resources.
extern TModule* pluginModule;
// The object standing for the host's window during one call; the dialog's parent.
extern TWindow* parentAlias;

// The module object's name; nothing reads it back.
inline constexpr char pluginModuleName[] = "winmod.exe";
