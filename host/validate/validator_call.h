// One call of the plug-in as the validator makes it: on the host thread, through the loader's
// checked call, with whatever window the call shows answered as a user would, and judged by the
// rules of the contract.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "check.h"
#include "guarded_host.h"
#include "host/common/dialog_driver.h"
#include "host/common/floating_point_control.h"
#include "host/common/plugin_call.h"

// Enter: a dialog's default button, as a user confirms.
DialogScript confirmByEnter();
// Escape: a dialog's Cancel.
DialogScript cancelByEscape();

struct CallOptions {
  HWND window = nullptr;  // the owner passed to the entry; the host window when null
  // The host's thread has these settings for the entry call alone.
  const FloatingPointControl* control = nullptr;
};

// Calls the entry with `host`'s record while `user` answers any window; the host judges the
// call's end.
PluginCall callPlugin(CheckContext& c, GuardedHost& host, const DialogScript& user,
                      const CallOptions& options = {});
// The same with a record of the caller's: null, or one the call may not read.
PluginCall callPluginWithRecord(CheckContext& c, HostInterface* record, const DialogScript& user,
                                const CallOptions& options = {});

// The first rule a call broke, judged by the contract alone: the convention of the entry, the
// binding's watch on the calls and the result, the host's own bytes. None when it kept them.
std::optional<ContractBreach> contractBreach(const GuardedHost& host, const PluginCall& call);
std::optional<ContractBreach> conventionBreach(const PluginCall& call);

// What the host did before the plug-in's calls are judged.
enum class HostSide {
  kept,    // it did what every call asked, or refused an append as a host may
  broken,  // it may not have: an append that added two vertices, a list that turned null, ...
};

// A call judged by the contract: a failed verdict for the first breach that fails the check,
// where it happened named by `where`. A breach of good practice fails only under --strict;
// after a host that broke its side (and the host's fault happened) only a breach that harms
// even then fails: a write outside the plug-in's own vertices, an edge to a vertex that does
// not exist, an entry of the wrong convention. Every other breach is reported as a warning,
// and the check goes on.
std::optional<Verdict> judgeCall(const CheckContext& c, const GuardedHost& host,
                                 const PluginCall& call, const std::string& where,
                                 HostSide side = HostSide::kept);

// A failed verdict for a breach, "broke the rule ...", with where it happened.
Verdict breachVerdict(const ContractBreach& breach, const std::string& where);

// A call whose window did not close on the validator's keys: not a rule the plug-in broke, but
// nothing more can be judged.
Verdict unansweredWindow(const PluginCall& call, const std::string& where);

// "showed "Make Random Path"" or "showed no window".
std::string windowsShown(const PluginCall& call);
