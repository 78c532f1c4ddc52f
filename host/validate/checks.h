// The checks, grouped by theme in files of their own; check_registry.cpp lists them.
#pragma once

#include "check.h"

// checks_binary.cpp
Verdict binaryImage(CheckContext& c);
Verdict vagrelLibrary(CheckContext& c);
// checks_lifecycle.cpp
Verdict lifecycle(CheckContext& c);
// checks_host_model.cpp
Verdict movingArrays(CheckContext& c);
Verdict failingHost(CheckContext& c);
Verdict hostFaults(CheckContext& c);
Verdict extremeHost(CheckContext& c);
Verdict nullRecord(CheckContext& c);
// checks_thread_state.cpp
Verdict threadState(CheckContext& c);
// checks_user_actions.cpp
Verdict userActions(CheckContext& c);
// checks_vagrel_dialog.cpp
Verdict vagrelDialog(CheckContext& c);
Verdict vagrelRefusals(CheckContext& c);
Verdict dialogFuzz(CheckContext& c);
