// The "Make Random Path" dialog step, seen by a user of the built library: what it shows,
// how it moves, what it takes and what the confirmed texts make of the path.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/host_checks.h"
#include "tests/fixtures/plugin_host.h"

namespace {

using namespace host_checks;

const std::array<std::string, 4> defaults = {"10", "0.10", "0.10", "0.10"};

std::array<std::string, 4> shownTexts(const DialogSession& s) {
  return {s.fieldText(101), s.fieldText(110), s.fieldText(111), s.fieldText(112)};
}

TEST(ParameterDialog, OpensOverTheHostWithDefaultsAndFocusInTheVertexField) {
  PluginHost host;
  DialogScript script;
  script.steps.push_back([&](DialogSession& s) {
    EXPECT_EQ(s.title(), dialogTitle);
    EXPECT_EQ(s.owner(), host.window());
    EXPECT_FALSE(IsWindowEnabled(host.window())) << "the dialog is modal over the host window";
    EXPECT_EQ(shownTexts(s), defaults);
    EXPECT_EQ(s.focusedId(), 101);
    for (int id : fieldIds) {
      SCOPED_TRACE(id);
      EXPECT_EQ(SendDlgItemMessageA(s.dialog(), id, EM_GETLIMITTEXT, 0, 0), 15);
    }
  });
  script.steps.push_back(press(VK_ESCAPE));

  const CallOutcome outcome = host.call(script);

  expectDialogRanToTheEnd(outcome, script.steps.size());
  EXPECT_FALSE(outcome.result);
  expectHostWindowIntact(host);
}

TEST(ParameterDialog, TabVisitsTheFieldsThenTheButtonsAndComesBack) {
  PluginHost host;
  std::vector<int> visited;
  DialogScript script;
  const auto note = [&](DialogSession& s) { visited.push_back(s.focusedId()); };
  script.steps.push_back(note);
  for (int i = 0; i < 6; ++i) {
    script.steps.push_back(press(VK_TAB));
    script.steps.push_back(note);
  }
  script.steps.push_back(press(VK_ESCAPE));

  const CallOutcome outcome = host.call(script);

  expectDialogRanToTheEnd(outcome, script.steps.size());
  EXPECT_EQ(visited, (std::vector<int>{101, 110, 111, 112, IDOK, IDCANCEL, 101}));
  EXPECT_FALSE(outcome.result);
}

struct FieldEdit {
  bool clear = false;      // empty the field first
  std::string typed = "";  // then type these characters
};

struct TypingCase {
  const char* name;
  std::array<FieldEdit, 4> edits;  // fields 101, 110, 111, 112; Tab selects a field's text
  std::array<std::string, 4> shown;
  std::int32_t vertexTotal;
  std::array<std::int32_t, 3> ranges;  // the ratios times the reference length of 1000
};

TEST(ParameterDialog, ConfirmedTextsBecomeThePathParameters) {
  const TypingCase cases[] = {
      {"numbers replace the defaults",
       {{{false, "3"}, {false, "0.25"}, {false, "-0.05"}, {false, "0"}}},
       {"3", "0.25", "-0.05", "0"},
       3,
       {250, -50, 0}},
      {"letters are refused in the vertex field and taken in the ratio fields",
       {{{false, "a7b"}, {false, "x"}, {false, "1e-1"}, {false, "0.1abc"}}},
       {"7", "x", "1e-1", "0.1abc"},
       7,
       {0, 100, 100}},
      {"emptied fields convert to 0",
       {{{true, ""}, {true, ""}, {false, ""}, {false, ""}}},
       {"", "", "0.10", "0.10"},
       0,
       {0, 100, 100}},
      {"no field takes a sixteenth character",
       {{{false, ""}, {true, "................"}, {false, "-.1"}, {false, ".2................"}}},
       {"10", "...............", "-.1", ".2............."},
       10,
       {0, -100, 200}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost host;
    prepareModel(host);
    DialogScript script;
    for (std::size_t field = 0; field < c.edits.size(); ++field) {
      if (field > 0) script.steps.push_back(press(VK_TAB));
      const FieldEdit edit = c.edits[field];
      script.steps.push_back([edit](DialogSession& s) {
        if (edit.clear) s.clearFocusedField();
        s.type(edit.typed);
      });
    }
    script.steps.push_back([&c](DialogSession& s) { EXPECT_EQ(shownTexts(s), c.shown); });
    script.steps.push_back(withCrossCursor(click(IDOK)));

    const ModelSnapshot before = host.snapshot();
    const CallOutcome outcome = host.call(script);

    expectDialogRanToTheEnd(outcome, script.steps.size());
    expectPathAppended(host, outcome, before, c.vertexTotal, c.ranges);
  }
}

TEST(ParameterDialog, EveryCallOpensWithTheDefaultsWhateverAnEarlierCallConfirmed) {
  PluginHost host;
  prepareModel(host);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    DialogScript script;
    script.steps.push_back([](DialogSession& s) { EXPECT_EQ(shownTexts(s), defaults); });
    script.steps.push_back([](DialogSession& s) { s.type("2"); });
    script.steps.push_back(press(VK_TAB));
    script.steps.push_back([](DialogSession& s) { s.type("0.5"); });
    script.steps.push_back(withCrossCursor(press(VK_RETURN)));

    const ModelSnapshot before = host.snapshot();
    const CallOutcome outcome = host.call(script);

    expectDialogRanToTheEnd(outcome, script.steps.size());
    expectPathAppended(host, outcome, before, 2, {500, 100, 100});
  }
}

}  // namespace
