// The host's way in: `_Xmodeler`, exported undecorated, caller-cleans convention.
//
// Called by the host on its own thread with its window (the dialog's owner), a value that is
// never read and its record. Shows the "Make Random Path" dialog; on OK appends the path under
// the wait cursor and, when the host's counts say its model changed, notifies it once and
// returns true; a host that took nothing gets no notification and false. Returns false, with
// the model untouched, on cancel, on a null record, on a call made while another call is in
// progress and on any failure of the user-interface layer. The record is used only during the
// call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "plugin/host_interface.h"

extern "C" bool VAGREL_CALL _Xmodeler(HWND window, std::int32_t ignored, HostInterface* host);
static_assert(std::is_same_v<decltype(&_Xmodeler), XmodelerEntry>);

// Deletes the parent object (with the dialog and its edits) and then the module object.
void releaseUiObjects();
