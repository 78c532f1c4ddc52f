// The checks, grouped by theme in files of their own; check_registry.cpp lists them, with the
// numbers each one's description gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"

// checks_binary.cpp
Verdict binaryImage(CheckContext& c);
Verdict vagrelLibrary(CheckContext& c);
// checks_lifecycle.cpp
// Blocks of memory are counted exactly: a handful of rounds shows one left per round.
inline constexpr int lifecycleLoads = 5;   // each with a confirmed and a cancelled call
inline constexpr int lifecycleCalls = 10;  // in one load
// The soak, with --strict, for what only many rounds show.
inline constexpr int soakLoads = 200;
inline constexpr int soakCalls = 1000;
Verdict lifecycle(CheckContext& c);
// checks_host_model.cpp
inline constexpr std::array<std::int32_t, 6> appendsRefusedFrom = {1, 2, 3, 7, 20, 21};
inline constexpr std::array<std::int32_t, 2> edgeAppendsRefusedFrom = {1, 3};
Verdict movingArrays(CheckContext& c);
Verdict failingHost(CheckContext& c);
Verdict hostFaults(CheckContext& c);
Verdict extremeHost(CheckContext& c);
Verdict nullRecord(CheckContext& c);
// checks_thread_state.cpp
std::size_t hostStateCount();  // the floating-point states a host may leave on its thread
Verdict threadState(CheckContext& c);
// checks_user_actions.cpp
Verdict userActions(CheckContext& c);
// checks_vagrel_dialog.cpp
inline constexpr int fuzzedSets = 1000;
Verdict vagrelDialog(CheckContext& c);
Verdict vagrelRefusals(CheckContext& c);
Verdict dialogFuzz(CheckContext& c);

// "1st, 2nd, 3rd or 7th".
std::string ordinals(const std::int32_t* numbers, std::size_t count);
