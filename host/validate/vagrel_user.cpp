/*
 * Drives Vagrel's parameter dialog as a user would and holds the resulting path to the oracle.
 * inVagrelDialog notes the window's title, focus and first texts in a DialogSeen, then plays a
 * script such as typeAndConfirm, which types the texts, reads the fields back into the same
 * DialogSeen and confirms. confirmedCall resets the host and runs these scripts through
 * callPlugin. With Vagrel's checks it then passes the call, the DialogSeen and the typed texts to
 * verifyConfirmed, which tries each seed of the call's clock against oracle::path.
 */
#include "vagrel_user.h"

#include <algorithm>

#include "host/common/text.h"
#include "oracle/text_model.h"

namespace {

// True when part's characters appear in whole in order, with gaps allowed: "10" in "100" is true,
// "01" in "10" is false, and an empty part is always true.
bool isSubsequence(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (char ch : whole) {
    if (at < part.size() && part[at] == ch) ++at;
  }
  return at == part.size();
}

// How many vertices Vagrel's path gets in this call: as many as the host takes, and where it
// takes fewer edges, the vertex that the first refused edge would have joined is the last.
std::int64_t roomFor(const HostSettings& settings) {
  const std::int64_t edges = settings.edgeRoom();
  // With vertexRoom 10 and edgeRoom 3 this gives min(10, 3 + 2) = 5; an unbounded edge room is not
  // added to and goes to min unchanged.
  return std::min(settings.vertexRoom(), edges == HostSettings::unbounded ? edges : edges + 2);
}

}  // namespace

std::string quoted(const Texts& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "\"" : " \"") + t + "\"";
  return out;
}

DialogScript typeAndConfirm(const Texts& texts, DialogSeen& seen, bool inField) {
  return [texts, inField, &seen](DialogUser& u) {
    Texts typed;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      u.expectFocus(parameterFieldIds[i]);
      typed[i] = u.typeOver(texts[i], true).shown;
    }
    u.expectFocus(IDOK);
    // Read back only after every field was left, so a field whose text changed later is caught
    // below; textsRead tells verifyConfirmed that these texts exist.
    seen.texts = u.parameterTexts();
    seen.textsRead = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (seen.texts[i] != typed[i]) {
        u.giveUp("field " + std::to_string(parameterFieldIds[i]) + " showed \"" + typed[i] +
                 "\" when it was left and \"" + seen.texts[i] + "\" later");
      }
    }
    // From OK, the first Tab reaches Cancel and the second wraps to the vertex field, so Enter is
    // pressed inside a field instead of on the button.
    if (inField) {
      u.press(VK_TAB);
      u.press(VK_TAB);
      u.expectFocus(VAGREL_EDIT_VERTEX_TOTAL);
    }
    u.press(VK_RETURN);
  };
}

DialogScript pressKeys(std::vector<UINT> keys) {
  return [keys](DialogUser& u) {
    for (UINT key : keys) u.press(key);
  };
}

DialogScript inVagrelDialog(DialogSeen& seen, const DialogScript& script) {
  return [script, &seen](DialogUser& u) {
    seen.owner = u.owner();
    seen.title = u.title();
    if (seen.title != parameterDialogTitle) {
      u.giveUp("the window shown is \"" + narrow(seen.title) + "\", not \"Make Random Path\"");
    }
    seen.focusStartedInVertexField = u.focusedId() == VAGREL_EDIT_VERTEX_TOTAL;
    seen.initialTexts = u.parameterTexts();
    if (!seen.focusStartedInVertexField) u.giveUp("the focus did not start in field 101");
    script(u);
  };
}

std::string verifyConfirmed(const GuardedHost& host, const PluginCall& call, const DialogSeen& seen,
                            const Texts& typed) {
  if (const auto breach = conventionBreach(call))
    return std::string("broke the rule \"") + breach->rule + "\": " + breach->what;
  if (!call.dialog.error.empty()) return "dialog: " + call.dialog.error;
  if (!call.dialog.dialogSeen) return "no dialog was shown";
  const HostSettings& settings = host.settings();
  // When the script gave up before reading the fields back, the typed texts are judged instead.
  const Texts& shown = seen.textsRead ? seen.texts : typed;
  for (std::size_t i = 0; i < 4; ++i) {
    // A field refuses what does not fit its width, so it shows the typed text or part of it.
    if (!isSubsequence(shown[i], typed[i])) {
      return "field " + std::to_string(parameterFieldIds[i]) + " shows \"" + shown[i] +
             "\" after \"" + typed[i] + "\" was typed";
    }
  }
  const oracle::Parameters parameters =
      oracle::convertTexts(shown[0], shown[1], shown[2], shown[3], settings.referenceLength);
  const std::int64_t room = roomFor(settings);
  // A host with no vertex limit would take every vertex asked for, so a case of more than a
  // million ends as the validator's error, not the plug-in's.
  if (room == HostSettings::unbounded && parameters.vertexTotal > 1000000) {
    endWithValidatorError("a case of the check gives a host without a vertex limit " +
                          std::to_string(parameters.vertexTotal) + " vertices to add");
  }
  std::string first;
  bool firstIsPositions = false;
  // Tries each seed from firstSeed to lastSeed inclusive; the break comes after the try, so
  // lastSeed itself is tried and the counter never has to pass it.
  for (std::uint32_t seed = call.clock.firstSeed();; ++seed) {
    const auto expected = oracle::path(parameters, settings.cursor, seed, room);
    std::string difference = host.verifyPath(expected, !expected.empty());
    if (difference.empty() && call.result != !expected.empty()) {
      difference = std::string("the result is ") + (call.result ? "true" : "false");
    }
    if (difference.empty()) return {};
    // Positions differ for every seed but the plug-in's; any other difference tells more.
    const bool positions = difference.rfind("vertex ", 0) == 0;
    // Keeps the first difference, but lets the first non-position one replace a position one: seed
    // 5 giving "vertex 2 ..." and seed 6 giving "the result is true" keep seed 6's.
    if (first.empty() || (!positions && firstIsPositions)) {
      first = difference + " (seed " + std::to_string(seed) + ")";
      firstIsPositions = positions;
    }
    if (seed == call.clock.lastSeed()) break;
  }
  return first + " for " + quoted(shown) + ", reference length " +
         std::to_string(settings.referenceLength);
}

std::optional<Verdict> confirmedCall(CheckContext& c, GuardedHost& host,
                                     const HostSettings& settings, const Texts& texts,
                                     const std::string& where, PluginCall* result, HostSide side) {
  host.reset(settings);
  if (c.vagrel) {
    DialogSeen seen;
    // seen is filled while callPlugin plays the scripts, which hold it by reference, and
    // verifyConfirmed reads it only afterwards.
    const PluginCall call = callPlugin(c, host, inVagrelDialog(seen, typeAndConfirm(texts, seen)));
    // Copied out before any verdict, so the caller has the call even when it failed.
    if (result != nullptr) *result = call;
    if (!host.hostProblems().empty()) return validatorError(host.hostProblems()[0]);
    if (auto verdict = judgeCall(c, host, call, where, side)) return *verdict;
    const std::string problem = verifyConfirmed(host, call, seen, texts);
    if (!problem.empty()) return fail(nullptr, problem + " (" + where + ")");
    return std::nullopt;
  }
  const PluginCall call = callPlugin(c, host, confirmByEnter());
  if (result != nullptr) *result = call;
  if (!host.hostProblems().empty()) return validatorError(host.hostProblems()[0]);
  if (auto verdict = judgeCall(c, host, call, where, side)) return *verdict;
  if (!call.dialog.error.empty()) return unansweredWindow(call, where);
  return std::nullopt;
}
