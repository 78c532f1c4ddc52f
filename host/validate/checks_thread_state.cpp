// What a call must leave of the host's thread: the floating-point settings in every state a host
// may have made, the locale, the current folder, the cursor and the window procedure.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "checks.h"
#include "host/common/text.h"
#include "oracle/text_model.h"
#include "vagrel_user.h"

namespace {

struct ThreadState {
  std::string locale;
  std::string decimalPoint;
  std::wstring directory;
  HCURSOR cursor = nullptr;
  LONG_PTR procedure = 0;
  bool windowUsable = false;
};

ThreadState snapshot(HWND window) {
  ThreadState s;
  s.locale = std::setlocale(LC_ALL, nullptr);
  s.decimalPoint = std::localeconv()->decimal_point;
  s.directory.resize(GetCurrentDirectoryW(0, nullptr));
  s.directory.resize(
      GetCurrentDirectoryW(static_cast<DWORD>(s.directory.size()), s.directory.data()));
  s.cursor = GetCursor();
  s.procedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
  s.windowUsable = IsWindow(window) && IsWindowEnabled(window);
  return s;
}

std::string compareState(const FloatingPointControl& a, const FloatingPointControl& b) {
  const std::string change = describeSettingsChange(a, b);
  return change.empty() ? change : change + "; ";
}

// "a; b" of "a; b; ", the parts the comparisons list.
std::string listed(const std::string& parts) { return parts.substr(0, parts.rfind("; ")); }

std::string compareState(const ThreadState& a, const ThreadState& b) {
  std::ostringstream out;
  if (a.locale != b.locale) out << "locale " << a.locale << "->" << b.locale << "; ";
  if (a.decimalPoint != b.decimalPoint)
    out << "decimal point " << a.decimalPoint << "->" << b.decimalPoint << "; ";
  if (a.directory != b.directory)
    out << "current folder " << narrow(a.directory) << "->" << narrow(b.directory) << "; ";
  if (a.cursor != b.cursor) out << "cursor changed; ";
  if (a.procedure != b.procedure) out << "host window procedure changed; ";
  if (!b.windowUsable) out << "host window destroyed or disabled; ";
  return out.str();
}

const struct {
  const char* name;
  std::uint16_t bits;  // x87 control word bits 8-9
} x87Precisions[] = {{"24", 0x000}, {"53", 0x200}, {"64", 0x300}};
const struct {
  const char* name;
  std::uint32_t bits;
} denormalSettings[] = {{"FTZ/DAZ off", 0},
                        {"FTZ on", flushToZero},
                        {"DAZ on", denormalsAreZero},
                        {"FTZ/DAZ on", flushToZero | denormalsAreZero}};
const char* const commaLocale = "German_Germany.1252";

// Indices into roundingModeNames, x87Precisions and denormalSettings.
enum : unsigned { roundToNearest, roundDown, roundUp, roundTowardZero };
enum : unsigned { precision24, precision53, precision64 };
enum : unsigned { denormalsKept, flushDenormals, zeroDenormals, flushAndZeroDenormals };

// One state a host may have left on its thread when it calls.
struct HostState {
  unsigned sseRounding;
  unsigned x87Rounding;
  unsigned x87Precision;
  unsigned denormals;
  bool comma;

  const char* locale() const { return comma ? commaLocale : "C"; }
  // Whether a single call in this state is the confirmed one. Like the locale it alternates so
  // that each value of every setting meets both a confirmed and a cancelled call, and the
  // confirmed ones meet both locales.
  bool confirmsAlone() const { return (sseRounding + denormals + x87Rounding) % 2 == 0; }

  FloatingPointControl control(const FloatingPointControl& hosts) const {
    FloatingPointControl control;
    control.x87 = static_cast<std::uint16_t>(
        (hosts.x87 & ~static_cast<unsigned>(x87PrecisionBits | x87RoundingBits)) |
        x87Rounding << x87RoundingShift | x87Precisions[x87Precision].bits);
    control.mxcsr = (hosts.mxcsr & ~(mxcsrRoundingBits | flushToZero | denormalsAreZero)) |
                    sseRounding << mxcsrRoundingShift | denormalSettings[denormals].bits;
    return control;
  }

  std::string name() const {
    return std::string("SSE ") + roundingModeNames[sseRounding] + ", " +
           denormalSettings[denormals].name + ", x87 " + roundingModeNames[x87Rounding] + " " +
           x87Precisions[x87Precision].name + "-bit, locale " + locale();
  }
};

// Every combination of the SSE rounding mode, flush-to-zero and denormals-are-zero, the x87
// rounding mode and the x87 precision, in the order of the table the check prints. The locale
// alternates, so that each value of every other setting meets both locales.
std::vector<HostState> hostStates() {
  std::vector<HostState> states;
  for (unsigned sse = 0; sse < 4; ++sse) {
    for (unsigned denormals = 0; denormals < 4; ++denormals) {
      for (unsigned x87 = 0; x87 < 4; ++x87) {
        for (unsigned precision = 0; precision < 3; ++precision) {
          states.push_back(
              {sse, x87, precision, denormals, (sse + denormals + x87 + precision) % 2 == 1});
        }
      }
    }
  }
  return states;
}

struct RangeCall {
  double referenceLength;
  Texts texts;
};

// Products that a wrong rounding moves across a whole number. 0.29 x 100 lies just below 29:
// rounded up, or to 24 bits, it gives 29 (and -0.29 gives -29 rounded down). The double 0.53
// lies just above its decimal; read in single precision it falls below, and x 100 gives 52.
// 0.7 x 10 lies just below 7 and rounds to 7 only to nearest or up: down or toward zero it
// gives 6 (and -0.7 gives -6 up or toward zero). 0.5 x 10 is 5 exactly in every mode.
const RangeCall rangeCalls[] = {
    {100.0, {"12", "0.29", "0.53", "-0.29"}},
    {10.0, {"12", "0.7", "-0.7", "0.5"}},
};

std::string rangesText(const RangeCall& rangeCall) {
  const Texts& t = rangeCall.texts;
  const oracle::Parameters parameters =
      oracle::convertTexts(t[0], t[1], t[2], t[3], rangeCall.referenceLength);
  std::ostringstream out;
  out << parameters.ranges[0] << " " << parameters.ranges[1] << " " << parameters.ranges[2]
      << " at length " << rangeCall.referenceLength;
  return out.str();
}

// The table of the states, in the order hostStates() makes them: a row for each SSE rounding
// mode with flush-to-zero and denormals-are-zero, a column for each x87 rounding mode and
// precision; `ok` holds each state's outcome.
std::vector<std::string> stateTable(const std::vector<HostState>& states,
                                    const std::vector<bool>& ok, bool ranges) {
  std::string header = "SSE      FTZ DAZ ", precisions = "                 ";
  for (const char* rounding : roundingModeNames) {
    char column[32];
    std::snprintf(column, sizeof column, "| x87 %-8s", rounding);
    header += column;
    precisions += "| ";
    for (const auto& precision : x87Precisions) precisions += std::string(precision.name) + "  ";
  }
  std::vector<std::string> table = {header, precisions};
  for (std::size_t i = 0; i < states.size(); ++i) {
    const HostState& state = states[i];
    if (state.x87Rounding == 0 && state.x87Precision == 0) {
      const unsigned bits = denormalSettings[state.denormals].bits;
      char row[64];
      std::snprintf(row, sizeof row, "%-8s %-3s %-3s ", roundingModeNames[state.sseRounding],
                    (bits & flushToZero) != 0 ? "on" : "off",
                    (bits & denormalsAreZero) != 0 ? "on" : "off");
      table.emplace_back(row);
    }
    if (state.x87Precision == 0) table.back() += "| ";
    table.back() += ok[i] ? "=   " : "X   ";
  }
  table.push_back(std::string("=: ") + (ranges ? "the ranges of the default state, and " : "") +
                  "the host thread's state unchanged by the calls; X: not so (the first such "
                  "state is named above)");
  for (std::string& line : table) line.erase(line.find_last_not_of(' ') + 1);
  return table;
}

// The thread's surroundings that every state's calls share.
struct Surroundings {
  HCURSOR arrow;              // the cursor a call finds; the host window sets none of its own
  FloatingPointControl host;  // the validator's own settings, which each state starts from
};

// The thread set to `state` around one call, the settings for the entry alone: what the call
// found of them (`taken`, empty when they were the state's) and what it changed of the thread.
struct StateCall {
  PluginCall call;
  std::string taken;
  std::string changed;
};

StateCall callInState(CheckContext& c, const HostState& state, const Surroundings& around,
                      const std::function<PluginCall(const CallOptions&)>& makeCall) {
  const FloatingPointControl control = state.control(around.host);
  SetCursor(around.arrow);
  std::setlocale(LC_ALL, state.locale());
  const ThreadState before = snapshot(c.hostWindow);
  StateCall result{makeCall({nullptr, &control}), {}, {}};
  const ThreadState after = snapshot(c.hostWindow);
  std::setlocale(LC_ALL, "C");  // the oracle converts in the C locale
  const EntryFrame& frame = result.call.frame;
  result.taken = compareState(control, frame.controlBefore);
  result.changed =
      compareState(frame.controlBefore, frame.controlAfter) + compareState(before, after);
  return result;
}

struct StateVerdict {
  std::optional<Verdict> problem;  // the plug-in's, in this state
  bool ofTheState = false;         // the problem is the state's: the thread changed, or a range
  std::optional<Verdict> validatorError;  // the check cannot go on
};

// The calls in `state`: with --vagrel two, each typing texts whose ranges a wrong rounding
// changes, held to the oracle; without, one confirmed and one cancelled with --strict, and one
// of them otherwise.
StateVerdict judgeState(CheckContext& c, GuardedHost& host, const HostState& state,
                        const Surroundings& around, int& calls) {
  const std::string where = state.name();
  StateVerdict verdict;
  const bool both = c.vagrel || c.strict;
  for (int round = 0; round < 2; ++round) {
    if (!both && (round == 0) != state.confirmsAlone()) continue;
    HostSettings settings;
    if (c.vagrel) settings.referenceLength = rangeCalls[round].referenceLength;
    host.reset(settings);
    DialogSeen seen;
    const DialogScript script =
        c.vagrel ? inVagrelDialog(seen, typeAndConfirm(rangeCalls[round].texts, seen))
                 : (round == 0 ? confirmByEnter() : cancelByEscape());
    const StateCall made = callInState(c, state, around, [&](const CallOptions& options) {
      return callPlugin(c, host, script, options);
    });
    if (!made.taken.empty()) {
      verdict.validatorError =
          validatorError("the thread took " + listed(made.taken) + " (in " + where + ")");
      return verdict;
    }
    ++calls;
    if (verdict.problem) continue;
    if (!made.changed.empty()) {
      verdict.problem = fail(hostrule::leaveThreadAsFound,
                             "the call changed " + listed(made.changed) + " (in " + where + ")");
      verdict.ofTheState = true;
    } else if (auto failed = judgeCall(c, host, made.call, where)) {
      verdict.problem = *failed;
    } else if (c.vagrel) {
      const std::string wrong = verifyConfirmed(host, made.call, seen, rangeCalls[round].texts);
      if (!wrong.empty()) verdict.problem = fail(nullptr, wrong + " (" + where + ")");
      verdict.ofTheState = verdict.problem.has_value();
    } else if (!made.call.dialog.error.empty()) {
      verdict.problem = unansweredWindow(made.call, where);
    }
  }
  return verdict;
}

// Vagrel's cancelled call reads no record, and leaves the thread alone as well, in a state as
// far from the default as the settings go.
std::optional<Verdict> judgeCancelledCall(CheckContext& c, const Surroundings& around) {
  const HostState farState = {roundUp, roundTowardZero, precision24, flushAndZeroDenormals, true};
  DialogSeen seen;
  const StateCall made = callInState(c, farState, around, [&](const CallOptions& options) {
    return callPluginWithRecord(c, inaccessibleRecord(),
                                inVagrelDialog(seen, pressKeys({VK_ESCAPE})), options);
  });
  if (!made.changed.empty()) {
    return fail(hostrule::leaveThreadAsFound, "a cancelled call changed " + listed(made.changed) +
                                                  " (in " + farState.name() + ")");
  }
  if (made.call.result) return fail(hostrule::resultTellsChange, "a cancelled call gave true");
  return std::nullopt;
}

// The comma locale is there and the folder is one of the validator's: none when the check can
// run, otherwise the validator's own error.
std::optional<Verdict> prepareThread() {
  if (std::setlocale(LC_ALL, commaLocale) == nullptr)
    return validatorError(std::string("cannot set the locale ") + commaLocale);
  if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
    return validatorError(std::string("the locale ") + commaLocale +
                          " has no comma decimal point here");
  }
  std::setlocale(LC_ALL, "C");
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  SetCurrentDirectoryW(temp);
  return std::nullopt;
}

Verdict summary(const Verdict& first, std::int64_t failed, std::size_t states, int calls,
                bool vagrel, bool both) {
  Verdict verdict = first;
  if (failed != 0) {
    verdict.detail = std::to_string(failed) + " of " + std::to_string(states) +
                     " states failed; the first: " + first.detail;
  }
  if (failed != 0 || first.outcome != Outcome::pass) return verdict;
  return pass(std::to_string(states) + " states, every combination in the table below, " +
              std::to_string(calls) +
              (vagrel ? " confirmed calls with the ranges " + rangesText(rangeCalls[0]) + " and " +
                            rangesText(rangeCalls[1]) + " in every state"
               : both ? " calls, confirmed and cancelled in each state"
                      : " calls, one in each state, confirmed and cancelled in turn") +
              ", the locale C or with a comma in turn: x87 word, MXCSR settings, locale, folder, "
              "cursor and window procedure kept" +
              (vagrel ? ", by a cancelled call too" : ""));
}

}  // namespace

std::size_t hostStateCount() { return hostStates().size(); }

// Every state is tried, so that the table shows all that differ. With --vagrel the paths are
// held to the oracle, which computes in the validator's own settings: equal to the oracle means
// equal to the ranges of the host's default state.
Verdict threadState(CheckContext& c) {
  checking(hostrule::leaveThreadAsFound);
  if (auto error = prepareThread()) return *error;
  const Surroundings around{LoadCursorA(nullptr, IDC_ARROW), floatingPointControl()};
  GuardedHost host;
  const std::vector<HostState> states = hostStates();
  std::vector<bool> ok;  // by the state's own problems; another rule's breach is told alone
  Verdict firstOfState = pass(""), firstOther = pass("");
  int calls = 0;
  for (const HostState& state : states) {
    StateVerdict judged = judgeState(c, host, state, around, calls);
    if (judged.validatorError) return *judged.validatorError;
    ok.push_back(!judged.ofTheState);
    Verdict& first = judged.ofTheState ? firstOfState : firstOther;
    if (judged.problem && first.outcome == Outcome::pass) first = *judged.problem;
  }
  Verdict first = firstOfState.outcome != Outcome::pass ? firstOfState : firstOther;
  if (c.vagrel && first.outcome == Outcome::pass) {
    if (auto problem = judgeCancelledCall(c, around)) first = *problem;
  }
  const auto differing = std::count(ok.begin(), ok.end(), false);
  Verdict verdict = summary(first, differing, states.size(), calls, c.vagrel, c.vagrel || c.strict);
  if (differing != 0 || verdict.outcome == Outcome::pass)
    verdict.table = stateTable(states, ok, c.vagrel);
  return verdict;
}
