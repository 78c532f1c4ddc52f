// Vagrel's own dialog: what it shows, how it refuses what it must, and a thousand sets of texts
// typed into it, every path held to the oracle.
#include <random>
#include <thread>
#include <utility>

#include "checks.h"
#include "host/common/plain_host_window.h"
#include "vagrel_user.h"

namespace {

// Draws 0 to 99 to pick a kind: under 10 (10%) gives an empty text, 10 to 69 (60%) a number from 0
// to 40, and the rest a run of 1 to 15 digits that may start with zeros and may be too large for
// any integer field.
std::string randomVertexText(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int kind = pick(random);
  if (kind < 10) return "";
  if (kind < 70) return std::to_string(std::uniform_int_distribution<int>(0, 40)(random));
  std::string digits;
  const int length = std::uniform_int_distribution<int>(1, 15)(random);
  for (int i = 0; i < length; ++i) digits.push_back(static_cast<char>('0' + pick(random) % 10));
  return digits;
}

// Builds a text for one ratio field: 10% of texts start with a space. Shape 0 (1 in 10) is an
// infinity or NaN word, some cut short. Shape 1 is up to 15 characters from a pool. Any other
// shape is a decimal with optional sign, point, fraction, exponent and a trailing extra.
std::string randomRatioText(std::mt19937& random) {
  // True with the given percent, since the draw lies in 0 to 99; chance(40) is true for draws 0 to
  // 39.
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  // May return no digits at all, so texts such as "." or "-e" arise.
  auto digits = [&](int most) {
    std::string out;
    const int n = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < n; ++i)
      out.push_back(static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random)));
    return out;
  };
  std::string text;
  if (chance(10)) text += ' ';
  const int shape = std::uniform_int_distribution<int>(0, 9)(random);
  if (shape == 0) {
    static const char* const words[] = {"+INF", "-INF", "+NAN", "-NAN", "INF",
                                        "inf",  "+inf", "+IN",  "NAN",  "-NA"};
    text += words[std::uniform_int_distribution<int>(0, 9)(random)];
  } else if (shape == 1) {
    static const char pool[] = " +-.eE0123456789xX,aIN";
    const int n = std::uniform_int_distribution<int>(0, 15)(random);
    for (int i = 0; i < n; ++i)
      text.push_back(pool[std::uniform_int_distribution<int>(0, sizeof pool - 2)(random)]);
  } else {
    if (chance(40)) text += chance(50) ? '-' : '+';
    text += digits(3);
    if (chance(70)) text += '.';
    text += digits(4);
    if (chance(25)) {
      text += chance(50) ? 'e' : 'E';
      if (chance(50)) text += chance(50) ? '-' : '+';
      text += digits(3);
    }
    // Appended after a whole number, ".5" makes a second point and "x1" a trailing letter, so the
    // text is not a plain decimal.
    if (chance(10)) text += chance(50) ? ".5" : "x1";
  }
  // No text is longer than 15 characters; a field may still hold fewer, which dialogFuzz counts as
  // cut.
  if (text.size() > 15) text.resize(15);
  return text;
}

// A re-entry from a message the host's window handles while the dialog is open.
struct Reentry {
  // What the host-message handler calls the plug-in with, and what it saw. result starts true, so
  // only a call that returned false clears it; called tells a handler that never ran apart from
  // one that did.
  XmodelerEntry entry = nullptr;
  HWND window = nullptr;
  bool called = false;
  bool result = true;
};

}  // namespace

// Makes four calls in order on one loaded plug-in: a null record, a cancelled call, a cancelled
// call re-entered twice while its dialog is open, and a confirmed call. Each step relies on the
// earlier ones having left no state set.
Verdict vagrelDialog(CheckContext& c) {
  GuardedHost host;
  // A null record: false at once and no dialog.
  PluginCall call = callPluginWithRecord(c, nullptr, cancelByEscape());
  if (call.result) return fail(nullptr, "a null record gave true");
  if (call.dialog.dialogSeen) return fail(nullptr, "a null record opened the dialog");

  // Owner, title, defaults and focus as the dialog opens; a cancel reads no record.
  DialogSeen seen;
  call =
      callPluginWithRecord(c, inaccessibleRecord(), inVagrelDialog(seen, pressKeys({VK_ESCAPE})));
  // No window and false together mean the plug-in refused at once, which here follows only from
  // state left by the null-record call.
  if (!call.dialog.dialogSeen && !call.result) {
    return fail(nullptr,
                "the call after a call with a null record showed no window and returned false: "
                "the state of the null-record call was not ended (the guard against re-entry "
                "left set), so every later call is refused");
  }
  if (!call.dialog.error.empty()) return fail(nullptr, "dialog: " + call.dialog.error);
  if (seen.owner != c.hostWindow) return fail(nullptr, "the dialog's owner is not the host window");
  if (seen.initialTexts != defaultTexts)
    return fail(nullptr, "the dialog opened with " + quoted(seen.initialTexts));
  if (call.result) return fail(nullptr, "a cancelled call gave true");

  // Taken before the dialog opens, because the handler runs inside the dialog's message loop and
  // must call the same entry on the same window.
  Reentry reentry{c.plugin->entry(), c.hostWindow};
  bool threadResult = true;
  bool threadReturned = false;
  const auto reenter = [&](DialogUser& u) {
    // From another thread, while the dialog is open.
    std::thread other([&] {
      threadResult = c.plugin->entry()(c.hostWindow, 0, inaccessibleRecord());
      threadReturned = true;
    });
    other.join();
    // From a message the host's window handles during the dialog, on the host's thread.
    DWORD_PTR ignored = 0;
    // Waits up to 10 s for the host window's procedure to handle WM_APP; a zero return, failure or
    // timeout, ends the script through giveUp.
    if (!SendMessageTimeoutA(c.hostWindow, WM_APP, 0, 0, SMTO_NORMAL, 10000, &ignored)) {
      u.giveUp("the host window's message was not handled during the dialog");
    }
    u.press(VK_ESCAPE);
  };
  // Set just before the outer call and cleared just after it, so only messages handled during this
  // dialog reach the handler.
  c.window->onAppMessage = [&reentry](WPARAM, LPARAM) -> LRESULT {
    reentry.called = true;
    reentry.result = reentry.entry(reentry.window, 0, inaccessibleRecord());
    return 0;
  };
  host.reset({});
  DialogSeen outer;
  call = callPlugin(c, host, inVagrelDialog(outer, reenter));
  c.window->onAppMessage = nullptr;
  if (!threadReturned) return fail(nullptr, "the call from another thread did not return");
  if (threadResult) return fail(nullptr, "a call from another thread during the dialog gave true");
  if (!reentry.called)
    return fail(nullptr, "the host window's procedure was not reached during the dialog");
  if (reentry.result)
    return fail(nullptr, "a call from a message handled during the dialog gave true");
  if (!call.dialog.error.empty()) return fail(nullptr, "dialog: " + call.dialog.error);
  // Fails if the model was touched or the call returned true; the message names whichever it was.
  if (std::string problem = host.verifyUntouched(); !problem.empty() || call.result)
    return fail(nullptr, "the cancelled outer call: " + (call.result ? "gave true" : problem));
  // The plug-in still works after the refused calls.
  const bool vagrel = std::exchange(c.vagrel, true);
  const auto after = confirmedCall(c, host, {}, defaultTexts, "the call after them");
  c.vagrel = vagrel;
  if (after) return *after;
  return pass(
      "null record: false, no dialog; the dialog owned by the host window, titled \"Make Random "
      "Path\", opened on the defaults with the focus in field 101; a cancel read no record; from "
      "another thread and from a host message during the dialog: false, record not read; the "
      "next call the oracle's");
}

Verdict vagrelRefusals(CheckContext& c) {
  // A call that fails inside may end like a cancel: false, with nothing of the host touched.
  GuardedHost host;
  HostSettings settings;
  int calls = 0, refused = 0, unseen = 0;
  // Shared by reference with typeAndConfirm in the confirm scenario, so it is reset per scenario
  // instead of made local.
  DialogSeen seen;  // in the scenario being played
  auto scenario = [&](const char* what, const DialogScript& script, HWND window, bool mayConfirm) {
    host.reset(settings);
    seen = {};
    const PluginCall call = callPlugin(c, host, inVagrelDialog(seen, script), {window, nullptr});
    ++calls;
    unseen += call.dialog.dialogSeen ? 0 : 1;
    auto judge = [&]() -> std::string {
      // Order of judgment: a contract breach, then a dialog left open, then true where no confirm
      // was allowed, then a true result checked against the defaults, and last a false result that
      // must leave the host untouched.
      if (const auto breach = contractBreach(host, call))
        return std::string("broke the rule \"") + breach->rule + "\": " + breach->what;
      if (call.dialog.error == "the dialog stayed open after the user's last step")
        return call.dialog.error;
      if (call.result && !mayConfirm) return "true although nothing was confirmed";
      if (call.result) return verifyConfirmed(host, call, seen, defaultTexts);
      // Counts false only where confirming was allowed, so it lies in 0 to 2.
      refused += mayConfirm ? 1 : 0;
      return host.verifyUntouched();
    };
    const std::string problem = judge();
    return problem.empty() ? std::string() : std::string(what) + ": " + problem;
  };
  const HWND gone = CreateWindowA("STATIC", "gone", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  DestroyWindow(gone);
  // A braced initializer runs the scenarios left to right, all of them before any problem is
  // reported; the first non-empty problem wins.
  const std::string problems[] = {
      scenario("Escape", pressKeys({VK_ESCAPE}), nullptr, false),
      scenario(
          "close request", [](DialogUser& u) { u.requestClose(); }, nullptr, false),
      scenario(
          "Enter on Cancel",
          [](DialogUser& u) {
            // Types into all four fields, then Tab puts the focus on Cancel, so the Enter that
            // follows must cancel despite the typed texts.
            for (const char* text : {"5", "1", "1", "1"}) u.typeOver(text, true);
            u.press(VK_TAB);
            u.expectFocus(IDCANCEL);
            u.press(VK_RETURN);
          },
          nullptr, false),
      scenario("destroyed owner window", pressKeys({VK_ESCAPE}), gone, false),
      scenario("confirm", typeAndConfirm(defaultTexts, seen), nullptr, true),
      scenario("Enter in field 101", pressKeys({VK_RETURN}), nullptr, true),
  };
  for (const std::string& problem : problems) {
    if (!problem.empty()) return fail(nullptr, problem);
  }
  return pass(std::to_string(calls) +
              " calls (Escape, close request, Enter on Cancel, destroyed owner window, "
              "confirm by OK and by Enter): no exception left the call; " +
              std::to_string(unseen) + " showed no dialog, " + std::to_string(refused) +
              " of 2 confirmations ended false with the model untouched");
}

Verdict dialogFuzz(CheckContext& c) {
  GuardedHost host;
  // Seeded from c.seed and drawn in a fixed order; the braced Texts list evaluates left to right,
  // so a failing set can be replayed from the seed in its message.
  std::mt19937 random(c.seed);
  const double lengths[] = {100.0, 1000.0, 1.0, 3.0, 0.0, 0.5, 1e9, 123.456, 2147483648.0, 1e-300};
  constexpr int sets = fuzzedSets;
  std::int64_t vertices = 0, cut = 0, typedCharacters = 0, retyped = 0;
  for (int i = 0; i < sets; ++i) {
    Texts texts = {randomVertexText(random), randomRatioText(random), randomRatioText(random),
                   randomRatioText(random)};
    HostSettings settings;
    settings.referenceLength = lengths[std::uniform_int_distribution<int>(0, 9)(random)];
    settings.vertexLimit = 120;
    host.reset(settings);
    // Odd sets confirm by Enter in field 101, even sets by Enter on OK.
    const bool enterInField = i % 2 == 1;
    DialogSeen seen;
    const PluginCall call =
        callPlugin(c, host, inVagrelDialog(seen, typeAndConfirm(texts, seen, enterInField)));
    if (auto verdict = judgeCall(c, host, call, "set " + std::to_string(i))) return *verdict;
    const std::string problem = verifyConfirmed(host, call, seen, texts);
    if (!problem.empty())
      return fail(nullptr, "set " + std::to_string(i) + " (seed " + std::to_string(c.seed) +
                               "): " + problem);
    vertices += host.verticesAdded();
    retyped += call.dialog.retypedFields;
    for (std::size_t f = 0; f < 4; ++f) {
      typedCharacters += static_cast<std::int64_t>(texts[f].size());
      // A field that holds less than was typed, such as a 15-digit vertex text, counts once here.
      cut += seen.texts[f] != texts[f] ? 1 : 0;
    }
  }
  return pass(std::to_string(sets) + " sets typed (seed " + std::to_string(c.seed) +
              "; confirmed alternately by Enter on OK and by Enter in field 101), " +
              std::to_string(typedCharacters) + " characters, " + std::to_string(cut) +
              " texts cut short by a field, " + std::to_string(vertices) +
              " vertices, all equal to the oracle; " + std::to_string(retyped) +
              " fields typed again after the display moved the focus");
}
