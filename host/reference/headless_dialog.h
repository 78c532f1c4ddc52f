// The user's part in a headless run: the texts given typed over the fields of the "Make Random
// Path" dialog in their tab order, as a user types them, a picture of the dialog taken if asked,
// and Enter. A character a field refuses ends the run with the field's rule.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "host/common/dialog_driver.h"
#include "host/reference/host_arguments.h"

struct DialogAnswer {
  std::array<std::string, 4> confirmed;  // the texts the dialog was confirmed with
  std::string note;                      // reported, but the run goes on
};

// Plays the user on the driver's thread; `owner` is the window the dialog must belong to.
DialogAnswer answerParameterDialog(DialogUser& user, HWND owner, const HeadlessOptions& options);
