// Checks shared by the tests that call the built library through PluginHost.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace host_checks {

inline constexpr Position cursor = {5, -7, 11};
// The defaults "0.10" times the host's reference length of 1000.
inline constexpr std::array<std::int32_t, 3> defaultRanges = {100, 100, 100};

// A model that already holds two vertices and an edge, with the 3D cursor away from 0.
inline void prepareModel(PluginHost& host) {
  host.model.addVertex({1, 2, 3});
  host.model.addVertex({4, 5, 6});
  host.model.addEdge(0, 1);
  host.model.cursorX = cursor[0];
  host.model.cursorY = cursor[1];
  host.model.cursorZ = cursor[2];
}

inline HCURSOR crossCursor() { return LoadCursorA(nullptr, IDC_CROSS); }
inline HCURSOR waitCursor() { return LoadCursorA(nullptr, IDC_WAIT); }

inline DialogScript::Step press(UINT key) {
  return [key](DialogSession& s) { s.pressKey(key); };
}
inline DialogScript::Step click(int id) {
  return [id](DialogSession& s) { s.clickButton(id); };
}
// The user's last act, with a cursor of our own shown just before it, so the cursor that the
// call must bring back is known.
inline DialogScript::Step withCrossCursor(DialogScript::Step last) {
  return [last](DialogSession& s) {
    SetCursor(crossCursor());
    last(s);
  };
}

inline void expectHostWindowIntact(const PluginHost& host) {
  EXPECT_TRUE(IsWindow(host.window()));
  EXPECT_TRUE(IsWindowEnabled(host.window()));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host.window(), GWLP_WNDPROC)),
            host.ownWindowProcedure());
}

inline void expectCallerCleaned(const CallOutcome& outcome) {
  EXPECT_NE(outcome.stackBefore, 0u);
  EXPECT_EQ(outcome.stackAfter, outcome.stackBefore);
}

inline void expectDialogRanToTheEnd(const CallOutcome& outcome, std::size_t steps) {
  EXPECT_EQ(outcome.dialogsSeen, 1);
  EXPECT_EQ(outcome.stepsRun, steps);
  EXPECT_FALSE(outcome.timedOut) << outcome.ticksWithoutFocus << " ticks without the focus";
}

// A confirmed call: the path that an independent computation gives for one seed within the
// call's seconds, appended after `before`, joined in order, notified once after the last
// append, all under the wait cursor, and the cross cursor back afterwards.
inline void expectPathAppended(const PluginHost& host, const CallOutcome& outcome,
                               const ModelSnapshot& before, std::int32_t vertexTotal,
                               std::array<std::int32_t, 3> ranges) {
  EXPECT_TRUE(outcome.result);
  EXPECT_EQ(outcome.fullReturnValue & 0xFF, 1u);
  const std::int32_t vertices = std::max(vertexTotal, 1);
  ASSERT_EQ(host.model.vertexCount, before.vertexCount + vertices);
  ASSERT_EQ(host.model.edgeCount, before.edgeCount + vertices - 1);

  std::vector<Position> path;
  for (std::int32_t i = before.vertexCount; i < host.model.vertexCount; ++i) {
    path.push_back(host.model.position(i));
  }
  EXPECT_NE(matchingSeed(path, cursor, vertexTotal, ranges, outcome.secondsBefore,
                         outcome.secondsAfter),
            -1)
      << "no seed from " << outcome.secondsBefore << " to " << outcome.secondsAfter
      << " gives this path";
  for (std::int32_t j = 0; j + 1 < vertices; ++j) {
    const auto edge = host.model.edges[static_cast<std::size_t>(before.edgeCount + j)];
    EXPECT_EQ(edge.first, before.vertexCount + j);
    EXPECT_EQ(edge.second, before.vertexCount + j + 1);
  }
  EXPECT_TRUE(host.model.hostBytesIntact());

  const std::vector<HostCall> calls(host.model.calls.begin() + static_cast<std::ptrdiff_t>(before.calls),
                                    host.model.calls.end());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), HostCall{HostCall::NotifyModelChanged}), 1);
  EXPECT_EQ(calls.back(), HostCall{HostCall::NotifyModelChanged});

  ASSERT_EQ(host.cursorsDuringHostCalls.size(), calls.size());
  for (HCURSOR shown : host.cursorsDuringHostCalls) EXPECT_EQ(shown, waitCursor());
  EXPECT_EQ(GetCursor(), crossCursor());
}

}  // namespace host_checks
