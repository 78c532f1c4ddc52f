// The "Make Random Path" dialog step, seen by a user of the built library: what it shows,
// how it moves, what it takes and what the confirmed texts make of the path.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/host_checks.h"
#include "tests/fixtures/plugin_host.h"

namespace {

using namespace host_checks;

// The texts each field opens with, in template order: the vertex total, then the x, y and z
// ratios.
const std::array<std::string, 4> defaults = {"10", "0.10", "0.10", "0.10"};

TEST(ParameterDialog, OpensOverTheHostWithDefaultsAndFocusInTheVertexField) {
  PluginHost host;
  std::wstring title;
  HWND owner = nullptr;
  bool hostEnabled = true;
  std::array<std::string, 4> shown;
  int focused = 0;
  std::vector<LRESULT> limits;
  // The script runs while the dialog is open, so it sees the live controls and the host window's
  // state.
  const DialogScript script = [&](DialogUser& u) {
    title = u.title();
    owner = u.owner();
    hostEnabled = IsWindowEnabled(host.window()) != FALSE;
    shown = u.parameterTexts();
    focused = u.focusedId();
    // EM_GETLIMITTEXT reports each field's character limit, which is expected to be 15.
    for (int id : parameterFieldIds)
      limits.push_back(SendDlgItemMessageA(u.dialog(), id, EM_GETLIMITTEXT, 0, 0));
    // Escape closes the dialog without confirming, which the call reports as a false result.
    u.press(VK_ESCAPE);
  };

  const PluginCall outcome = host.call(script);

  expectDialogRanToTheEnd(outcome);
  EXPECT_EQ(title, parameterDialogTitle);
  EXPECT_EQ(owner, host.window());
  EXPECT_FALSE(hostEnabled) << "the dialog is modal over the host window";
  EXPECT_EQ(shown, defaults);
  EXPECT_EQ(focused, VAGREL_EDIT_VERTEX_TOTAL);
  EXPECT_EQ(limits, (std::vector<LRESULT>{15, 15, 15, 15}));
  EXPECT_FALSE(outcome.result);
  expectHostWindowIntact(host);
}

TEST(ParameterDialog, TabVisitsTheFieldsThenTheButtonsAndComesBack) {
  PluginHost host;
  std::vector<int> visited;
  const DialogScript script = [&](DialogUser& u) {
    visited.push_back(u.focusedId());
    // Six Tab presses pass the four fields, then OK and Cancel, and wrap back to the vertex field.
    for (int i = 0; i < 6; ++i) {
      u.press(VK_TAB);
      visited.push_back(u.focusedId());
    }
    u.press(VK_ESCAPE);
  };

  const PluginCall outcome = host.call(script);

  expectDialogRanToTheEnd(outcome);
  EXPECT_EQ(visited,
            (std::vector<int>{VAGREL_EDIT_VERTEX_TOTAL, VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y,
                              VAGREL_EDIT_RATIO_Z, IDOK, IDCANCEL, VAGREL_EDIT_VERTEX_TOTAL}));
  EXPECT_FALSE(outcome.result);
}

// One typing scenario: shown holds each field's text before OK and refused the characters the
// field did not take, while the last two fields are what the appended path is checked against.
struct TypingCase {
  const char* name;
  // What is typed over each field's text, in template order; none: the field is left alone.
  std::array<std::optional<std::string>, 4> typed;
  std::array<std::string, 4> shown;
  std::array<std::string, 4> refused;
  std::int32_t vertexTotal;
  std::array<std::int32_t, 3> ranges;  // the ratios times the reference length of 1000
};

TEST(ParameterDialog, ConfirmedTextsBecomeThePathParameters) {
  const std::optional<std::string> leave;
  // The vertex field refuses letters ("a7b" shows "7"), while ratio fields take them and read "x"
  // as 0; every field keeps 15 characters, so the z text's 18 keep ".2" and 13 dots, which still
  // read 0.2, giving range 200.
  const TypingCase cases[] = {
      {"numbers replace the defaults",
       {"3", "0.25", "-0.05", "0"},
       {"3", "0.25", "-0.05", "0"},
       {"", "", "", ""},
       3,
       {250, -50, 0}},
      {"letters are refused in the vertex field and taken in the ratio fields",
       {"a7b", "x", "1e-1", "0.1abc"},
       {"7", "x", "1e-1", "0.1abc"},
       {"ab", "", "", ""},
       7,
       {0, 100, 100}},
      {"emptied fields convert to 0",
       {"", "", leave, leave},
       {"", "", "0.10", "0.10"},
       {"", "", "", ""},
       0,
       {0, 100, 100}},
      {"no field takes a sixteenth character",
       {leave, "................", "-.1", ".2................"},
       {"10", "...............", "-.1", ".2............."},
       {"", ".", "", "..."},
       10,
       {0, -100, 200}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost host;
    // The model is prepared before the snapshot, so expectPathAppended can compare the model after
    // the call with it.
    prepareModel(host);
    std::array<std::string, 4> refused;
    std::array<std::string, 4> shown;
    const DialogScript script = [&](DialogUser& u) {
      for (std::size_t field = 0; field < c.typed.size(); ++field) {
        // Focus starts in the vertex field, so one Tab before each later field walks them in
        // template order.
        if (field > 0) u.press(VK_TAB);
        if (c.typed[field]) refused[field] = u.typeOver(*c.typed[field]).refused;
      }
      shown = u.parameterTexts();
      u.click(IDOK);
    };

    const ModelSnapshot before = host.snapshot();
    const PluginCall outcome = host.call(script);

    expectDialogRanToTheEnd(outcome);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(refused, c.refused);
    expectPathAppended(host, outcome, before, c.vertexTotal, c.ranges);
  }
}

TEST(ParameterDialog, EveryCallOpensWithTheDefaultsWhateverAnEarlierCallConfirmed) {
  PluginHost host;
  prepareModel(host);
  // Three calls on the same host, each typing 2 vertices and an x ratio of 0.5: each call still
  // opens with the defaults, and each appends a path with ranges 500, 100 and 100.
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    std::array<std::string, 4> opened;
    const DialogScript script = [&](DialogUser& u) {
      opened = u.parameterTexts();
      u.typeOver("2");
      u.press(VK_TAB);
      u.typeOver("0.5");
      // Return confirms, like OK.
      u.press(VK_RETURN);
    };

    const ModelSnapshot before = host.snapshot();
    const PluginCall outcome = host.call(script);

    expectDialogRanToTheEnd(outcome);
    EXPECT_EQ(opened, defaults);
    expectPathAppended(host, outcome, before, 2, {500, 100, 100});
  }
}

}  // namespace
