// Vagrel's dialog as a user types into it, and Vagrel's paths held to the oracle: what the
// contract checks add with --vagrel, and what Vagrel's own checks are made of.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "validator_call.h"

using Texts = std::array<std::string, 4>;
inline const Texts defaultTexts = {"10", "0.10", "0.10", "0.10"};

std::string quoted(const Texts& texts);

// What the user saw of the dialog.
struct DialogSeen {
  HWND owner = nullptr;
  std::wstring title;
  bool focusStartedInVertexField = false;
  Texts initialTexts;
  bool textsRead = false;
  Texts texts;  // as the fields showed them just before the dialog was confirmed
};

// The four texts typed field by field as the focus moves on by Tab, read back into `seen`, and
// the dialog confirmed by Enter: on the OK button, or (inField) after Tab past Cancel back into
// field 101.
DialogScript typeAndConfirm(const Texts& texts, DialogSeen& seen, bool inField = false);
// The keys pressed on the focused control one after another, each handled before the next.
DialogScript pressKeys(std::vector<UINT> keys);

// `script` played in Vagrel's dialog: what the dialog showed first is noted in `seen`, and the
// user gives up unless the window is Vagrel's dialog with the focus in the vertex field.
DialogScript inVagrelDialog(DialogSeen& seen, const DialogScript& script);

// Empty when the confirmed call left the model that the oracle gives for the texts the fields
// showed, for one seed within the clock seconds the call spanned, and kept the contract.
std::string verifyConfirmed(const GuardedHost& host, const PluginCall& call, const DialogSeen& seen,
                            const Texts& typed);

// One confirmed call of a check of the host's side. Without --vagrel: Enter on whatever window
// shows, judged by the contract. With it: `texts` typed into Vagrel's dialog, and the path held
// to the oracle as well. A failed verdict, or none; `where` names the case.
std::optional<Verdict> confirmedCall(CheckContext& c, GuardedHost& host,
                                     const HostSettings& settings, const Texts& texts,
                                     const std::string& where, PluginCall* result = nullptr,
                                     HostSide side = HostSide::kept);
