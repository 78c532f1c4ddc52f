/*
 * Tests the host's window and document with a fake plug-in DLL loaded from beside the test, whose
 * exported functions set its answer and report the owner window and clock second it saw. The
 * fixture builds a document and window for each test, posts mouse, wheel, key and menu messages,
 * and pumps them the way the program's loop does. It then compares the cursor, the three view
 * projections and the screen's pixels with what the views before the action predict. Modal prompts
 * and message boxes are answered from another thread through DialogDriver and BoxAnswerer,
 * covering replay seconds, saving, clearing, leaving with unsaved changes, menu shortcuts and
 * running out of memory.
 */
#include "host/reference/host_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "host/common/clock_second.h"
#include "host/common/dialog_driver.h"
#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/common/wine_windows.h"
#include "host/reference/number_prompt.h"
#include "tests/fixtures/address_space_filler.h"
#include "tests/fixtures/beside_test.h"
#include "tests/fixtures/host_window_fixture.h"
#include "tests/fixtures/obj_reader.h"

namespace {

// The test opens and closes windows and message boxes on a display without a window manager.
[[maybe_unused]] const bool windowsUnmanaged = setWindowsManagedUnderWine(false);

class HostWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    pumpMessages();  // also takes the quit message the last test's window left
    LoadProblem problem;
    // On failure the loader fills problem with a sentence, which is shown in the assertion
    // message.
    auto plugin = PluginLibrary::load(besideTest(L"fake_plugin.dll"), problem);
    ASSERT_NE(plugin, nullptr) << problem.sentence;
    fakeModule = plugin->module();
    // GetProcAddress returns a generic procedure pointer; going through void* casts it to each
    // export's own function type.
    setFakeAnswer = reinterpret_cast<void (*)(bool, std::int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "setFakeAnswer")));
    lastOwnerWindow = reinterpret_cast<HWND (*)()>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "lastOwnerWindow")));
    lastClockSecond = reinterpret_cast<std::int64_t (*)()>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "lastClockSecond")));
    ASSERT_NE(setFakeAnswer, nullptr);
    // The document takes ownership of the plug-in; the second argument is empty here, while the
    // test without a plug-in passes the reason it is missing.
    document = std::make_unique<HostDocument>(std::move(plugin), L"");
    window = std::make_unique<HostWindow>(*document);
    // SW_SHOWNOACTIVATE shows the window without taking activation from whatever has it.
    ASSERT_TRUE(window->create(800, 600, SW_SHOWNOACTIVATE));
    // Handles the messages queued by creating and showing the window before any test reads the
    // views.
    pump();
  }

  void TearDown() override {
    // The window is destroyed first, so the pump that follows takes the messages its destruction
    // queued.
    window.reset();
    pumpMessages();
  }

  HWND handle() const { return window->handle(); }
  HostModel& model() { return document->model(); }
  // Runs the window's messages the way the program's loop does, shortcuts included.
  void pump() { pumpMessages(handle(), window->accelerators()); }

  // A pixel of view k (0 top, 1 front, 2 side) at a fraction of its width and height.
  PixelPoint inView(std::size_t k, double across, double down) const {
    const PixelRect& f = window->views()[k].frame;
    return {f.left + static_cast<int>(f.width * across), f.top + static_cast<int>(f.height * down)};
  }

  void post(UINT message, WPARAM wParam, PixelPoint p) {
    // Each message is pumped before returning, so a check that follows sees its effect.
    PostMessageW(handle(), message, wParam, at(p));
    pump();
  }

  // WM_MOUSEWHEEL carries screen coordinates, unlike the client coordinates of button and move
  // messages, so the pixel is converted first.
  void wheel(PixelPoint p, int delta) {
    POINT screen{p.x, p.y};
    ClientToScreen(handle(), &screen);
    PostMessageW(handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
    pump();
  }

  void command(const wchar_t* menu, const wchar_t* entry) {
    // menuCommand finds the command id by menu and entry text, and returns 0 when there is no such
    // entry.
    const UINT id = menuCommand(handle(), menu, entry);
    ASSERT_NE(id, 0u) << "no menu entry " << menu << " > " << entry;
    PostMessageW(handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pump();
  }

  PluginCall addPath(std::int32_t vertices) {
    // The fake plug-in will confirm its dialog and add the given number of vertices.
    setFakeAnswer(true, vertices);
    const PluginCall outcome = document->makeRandomPath(handle());
    pump();
    return outcome;
  }

  // Clicks at each pixel in turn and checks that the cursor lands on the model point under it
  // as the views showed it before, and that the views stay where they are.
  void expectClicksLand(const std::vector<std::pair<std::size_t, PixelPoint>>& clicks) {
    for (const auto& [k, p] : clicks) {
      const auto before = window->views();
      const ModelPosition old = model().cursor();
      // The expected point is worked out from the views as they were before the click, because a
      // click must leave them unchanged; the old cursor is passed along with the pixel.
      const ModelPosition expected = before[k].toModel(p, old);
      post(WM_LBUTTONDOWN, MK_LBUTTON, p);
      post(WM_LBUTTONUP, 0, p);
      EXPECT_EQ(model().cursor(), expected) << "click at " << p.x << ", " << p.y;
      expectSameViews(window->views(), before, "after a click");

      // The ring's cross is drawn where the cursor now is in every view, and no longer where it
      // was.
      const Picture shown = picture(handle());
      for (std::size_t v = 0; v < 3; ++v) {
        const PixelPoint ring = before[v].toPixel(expected);
        const PixelPoint was = before[v].toPixel(old);
        // Views where the cursor's pixel is within 20 pixels of the frame's edge are skipped,
        // since the probes 10 pixels out could land outside the view.
        if (!insideWithMargin(before[v], ring)) continue;
        // The cross is probed 10 pixels to the right of and 10 pixels above its centre.
        EXPECT_EQ(shown.at({ring.x + 10, ring.y}), cursorRed) << "view " << v;
        EXPECT_EQ(shown.at({ring.x, ring.y - 10}), cursorRed) << "view " << v;
        // The old spot is checked only when it is more than 30 pixels away on an axis, so the new
        // cross cannot be what covers the probe.
        if (std::abs(was.x - ring.x) > 30 || std::abs(was.y - ring.y) > 30) {
          EXPECT_NE(shown.at({was.x + 10, was.y}), cursorRed)
              << "view " << v << " kept the old cursor";
        }
      }
    }
  }

  static bool insideWithMargin(const ViewProjection& view, PixelPoint p) {
    const PixelRect& f = view.frame;
    return p.x >= f.left + 20 && p.x < f.left + f.width - 20 && p.y >= f.top + 20 &&
           p.y < f.top + f.height - 20;
  }

  std::unique_ptr<HostDocument> document;
  std::unique_ptr<HostWindow> window;
  HMODULE fakeModule = nullptr;
  // Pointers into the fake plug-in's module, which stays loaded while the document holds the
  // plug-in.
  void (*setFakeAnswer)(bool, std::int32_t) = nullptr;
  HWND (*lastOwnerWindow)() = nullptr;
  std::int64_t (*lastClockSecond)() = nullptr;
};

}  // namespace

// Plug-in > Replay at clock second: the second typed is what the plug-in's clock shows during
// the call, seconds past 2038 included; a text that is no whole number is refused.
TEST_F(HostWindowTest, ReplayShowsThePlugInTheSecondTyped) {
  struct Case {
    const char* typed;
    bool refused;
    std::int64_t shown;
  };
  // 4294967303 is 2^32 + 7, a second that does not fit 32 bits; latestClockSecond is the last one
  // accepted, and one more is refused.
  const Case cases[] = {
      {"1000000000", false, 1000000000},
      {"4294967303", false, (std::int64_t{1} << 32) + 7},
      {"910692730085", false, latestClockSecond},
      {"12x", true, 0},
      {"910692730086", true, 0},  // past what a file time can carry
      {"-11644473601", true, 0},  // before 1601
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // All cases run on one model, so the count before each replay is taken anew.
    const std::int32_t before = model().vertexCount;
    const UINT replay = menuCommand(handle(), L"Plug-in", L"Replay at clock second...");
    ASSERT_NE(replay, 0u);
    std::string shownAfterOk;
    DialogDriver driver(L"Replay at clock second");
    // The first function opens the modal prompt with SendMessageW, which returns only when the
    // prompt closes, while the second plays the user on its own.
    const DialogRun run =
        driver.drive([&] { SendMessageW(handle(), WM_COMMAND, MAKEWPARAM(replay, 0), 0); },
                     [&](DialogUser& u) {
                       u.typeOver(c.typed);
                       u.press(VK_RETURN);
                       // A refused text leaves the prompt open with its field unchanged, so the
                       // field is read and Escape closes the prompt.
                       if (c.refused) {
                         shownAfterOk = u.text(numberPromptFieldId);
                         u.press(VK_ESCAPE);
                       }
                     });
    pump();
    EXPECT_TRUE(run.dialogSeen);
    EXPECT_EQ(run.error, "");
    if (c.refused) {
      EXPECT_EQ(shownAfterOk, c.typed) << "the prompt stayed open with the text";
      EXPECT_EQ(model().vertexCount, before) << "no call";
    } else {
      EXPECT_EQ(lastClockSecond(), c.shown);
      EXPECT_GT(model().vertexCount, before);
      EXPECT_EQ(model().newestClockSecond(), c.shown)
          << "the window shows the newest path's second";
    }
  }
  // Without a chosen second the plug-in reads the real clock.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  // Up to 60 seconds of slack between reading the clock here and the plug-in reading it.
  document->makeRandomPath(handle());
  EXPECT_GE(lastClockSecond(), now);
  EXPECT_LE(lastClockSecond(), now + 60);
}

TEST_F(HostWindowTest, EachConfirmedPathIsOneUndoStep) {
  // Paths start at the cursor, so vertex 5, the first of the second path, is expected at {10, 0,
  // 0}.
  model().cursorX = 10;
  setFakeAnswer(true, 5);
  const PluginCall first = document->makeRandomPath(handle());
  EXPECT_TRUE(first.made);
  EXPECT_TRUE(first.result);
  EXPECT_EQ(lastOwnerWindow(), window->handle()) << "the dialog's owner is the host window";
  EXPECT_EQ(first.hostCalls.notifyModelChanged, 1);
  EXPECT_EQ(first.hostCalls.appendVertex, 5);
  EXPECT_EQ(first.hostCalls.appendEdge, 4);
  EXPECT_EQ(first.hostCalls.breachCount, 0);
  // The host reads the clock before and after the call, and the two readings must not go
  // backwards.
  EXPECT_LE(first.clock.before, first.clock.after);
  setFakeAnswer(true, 3);
  const PluginCall second = document->makeRandomPath(handle());
  // The second call's outcome records the first path's 5 vertices and 4 edges as already there.
  EXPECT_EQ(second.model.verticesBefore, 5);
  EXPECT_EQ(second.model.edgesBefore, 4);
  EXPECT_EQ(model().vertexCount, 8);
  EXPECT_EQ(model().edgeCount, 6);
  EXPECT_EQ(model().position(5), (ModelPosition{10, 0, 0}));

  EXPECT_TRUE(document->undo());
  EXPECT_EQ(model().vertexCount, 5);
  EXPECT_EQ(model().edgeCount, 4);
  EXPECT_TRUE(document->undo());
  EXPECT_EQ(model().vertexCount, 0);
  EXPECT_FALSE(document->undo());
}

TEST_F(HostWindowTest, ACancelledCallLeavesNoUndoStep) {
  setFakeAnswer(false, 5);
  const PluginCall outcome = document->makeRandomPath(handle());
  EXPECT_TRUE(outcome.made);
  EXPECT_FALSE(outcome.result);
  // A cancelled call notifies nothing and adds no vertex, so no undo step is made.
  EXPECT_EQ(outcome.hostCalls.notifyModelChanged, 0);
  EXPECT_EQ(model().vertexCount, 0);
  EXPECT_EQ(model().undoDepth(), 0u);
}

TEST_F(HostWindowTest, RedoFromTheMenuBringsBackWhatUndoTookAndANewPathDropsIt) {
  // Paths of 5 and 3 vertices, both undone, then the first redone gives 5; a new path of 2 gives 7
  // and drops the 3-vertex redo step.
  addPath(5);
  addPath(3);
  command(L"Edit", L"Undo");
  command(L"Edit", L"Undo");
  EXPECT_EQ(model().vertexCount, 0);
  command(L"Edit", L"Redo");
  EXPECT_EQ(model().vertexCount, 5);
  addPath(2);
  EXPECT_EQ(model().vertexCount, 7);
  command(L"Edit", L"Redo");
  EXPECT_EQ(model().vertexCount, 7) << "the redo step must be gone after a new path";
  EXPECT_EQ(model().redoDepth(), 0u);
}

TEST_F(HostWindowTest, AClickPutsTheCursorOnThePointUnderThePointerAndTheViewsStay) {
  // A nonzero Z makes the starting cursor differ from the origin in an axis the top view does not
  // show.
  model().cursorZ = 7;
  // The empty model, then one with a small path: near the middle, off to a corner, each view.
  expectClicksLand({{0, inView(0, 0.75, 0.25)},
                    {0, inView(0, 0.2, 0.8)},
                    {1, inView(1, 0.3, 0.3)},
                    {2, inView(2, 0.8, 0.7)},
                    {2, inView(2, 0.5, 0.5)}});

  // The cursor goes back to the origin before the path is added, since the path starts there.
  document->setCursor({});
  addPath(6);
  expectClicksLand({{0, inView(0, 0.6, 0.4)},
                    {1, inView(1, 0.1, 0.15)},
                    {2, inView(2, 0.9, 0.85)},
                    {1, inView(1, 0.52, 0.49)}});
}

TEST_F(HostWindowTest, ADragFollowsThePointerInTheViewItBeganIn) {
  addPath(6);
  const auto views = window->views();
  const std::vector<PixelPoint> way{inView(1, 0.5, 0.5), inView(1, 0.55, 0.45), inView(1, 0.7, 0.2),
                                    inView(1, 0.9, 0.05)};
  const ModelPosition start = model().cursor();
  post(WM_LBUTTONDOWN, MK_LBUTTON, way[0]);
  // Every step of the drag is compared against the views from before it and the cursor from before
  // the press, so the views must not move during the drag.
  EXPECT_EQ(model().cursor(), views[1].toModel(way[0], start));
  for (std::size_t i = 1; i < way.size(); ++i) {
    post(WM_MOUSEMOVE, MK_LBUTTON, way[i]);
    EXPECT_EQ(model().cursor(), views[1].toModel(way[i], start)) << "step " << i;
  }
  // On into the top view above: still the front view's X and Z under the pointer.
  const PixelPoint above = inView(0, 0.9, 0.8);
  post(WM_MOUSEMOVE, MK_LBUTTON, above);
  EXPECT_EQ(model().cursor(), views[1].toModel(above, start));
  post(WM_LBUTTONUP, 0, above);
  expectSameViews(window->views(), views, "after a drag");
  const ModelPosition dropped = model().cursor();
  post(WM_MOUSEMOVE, 0, inView(1, 0.2, 0.2));
  // After the button is released, a move without the button leaves the cursor where it was
  // dropped.
  EXPECT_EQ(model().cursor(), dropped) << "the cursor follows only while the button is down";
}

TEST_F(HostWindowTest, TheWheelZoomsAboutThePointerInAllViewsAtOnce) {
  addPath(6);
  const auto before = window->views();
  const ModelPosition cursor = model().cursor();
  const PixelPoint p = inView(2, 0.8, 0.3);
  wheel(p, WHEEL_DELTA);
  const auto zoomedIn = window->views();
  // One notch of the wheel multiplies every view's scale by 1.25, and the model point under the
  // pointer stays under it.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(zoomedIn[k].scale, before[k].scale * 1.25);
  EXPECT_NEAR(zoomedIn[2].horizontalAt(p.x), before[2].horizontalAt(p.x), 1e-9);
  EXPECT_NEAR(zoomedIn[2].verticalAt(p.y), before[2].verticalAt(p.y), 1e-9);
  EXPECT_EQ(model().cursor(), cursor) << "zooming does not move the cursor";

  // Two notches back from 1.25 leave 1.25 / 1.25^2, that is 1 / 1.25 of the starting scale.
  wheel(p, -2 * WHEEL_DELTA);
  const auto zoomedOut = window->views();
  EXPECT_DOUBLE_EQ(zoomedOut[0].scale, before[0].scale / 1.25);
  EXPECT_NEAR(zoomedOut[2].verticalAt(p.y), before[2].verticalAt(p.y), 1e-9);
  // Clicks still land correctly in the zoomed views.
  expectClicksLand({{2, p}, {0, inView(0, 0.3, 0.6)}});
}

TEST_F(HostWindowTest, AMiddleDragPansAndLeavesTheCursorAlone) {
  addPath(6);
  const auto before = window->views();
  const ModelPosition cursor = model().cursor();
  const PixelPoint grab = inView(0, 0.3, 0.3), drop = inView(0, 0.6, 0.7);
  post(WM_MBUTTONDOWN, MK_MBUTTON, grab);
  post(WM_MOUSEMOVE, MK_MBUTTON, inView(0, 0.4, 0.5));
  post(WM_MOUSEMOVE, MK_MBUTTON, drop);
  post(WM_MBUTTONUP, 0, drop);
  const auto after = window->views();
  EXPECT_EQ(model().cursor(), cursor);
  EXPECT_EQ(after[0].scale, before[0].scale);
  // The model point grabbed at the first pixel ends up under the drop pixel, while the scale stays
  // the same.
  EXPECT_NEAR(after[0].horizontalAt(drop.x), before[0].horizontalAt(grab.x), 1e-9);
  EXPECT_NEAR(after[0].verticalAt(drop.y), before[0].verticalAt(grab.y), 1e-9);
  // The front view below shares X with the top view, and moved with it.
  EXPECT_EQ(after[1].centerHorizontal, after[0].centerHorizontal);
  EXPECT_EQ(after[1].centerVertical, before[1].centerVertical);
  expectClicksLand({{0, drop}});
}

TEST_F(HostWindowTest, FitBringsBackTheViewsThatANewPathGets) {
  addPath(6);
  const auto fitted = window->views();
  // Fitting views that are already fitted must change nothing.
  window->fitViews();
  expectSameViews(window->views(), fitted, "after fitting fitted views");
  wheel(inView(1, 0.2, 0.2), 3 * WHEEL_DELTA);
  post(WM_MBUTTONDOWN, MK_MBUTTON, inView(1, 0.5, 0.5));
  post(WM_MBUTTONUP, 0, inView(1, 0.6, 0.5));
  EXPECT_NE(window->views()[1].scale, fitted[1].scale);
  command(L"View", L"Fit");
  expectSameViews(window->views(), fitted, "after View > Fit");

  wheel(inView(1, 0.2, 0.2), -WHEEL_DELTA);
  // The key F reaches the window through the accelerator table that pump passes along.
  post(WM_KEYDOWN, 'F', {});
  expectSameViews(window->views(), fitted, "after the key F");
}

TEST_F(HostWindowTest, TheViewsShowEdgesVerticesTheNewestPathAndTheGrid) {
  document->setReferenceLength(1);  // the paths fill the views, each edge many pixels long
  addPath(5);
  document->setCursor({-20, 10, 15});
  addPath(4);
  document->setCursor({100000, 100000, 100000});  // out of sight, not to hide anything
  pump();
  const Picture shown = picture(handle());
  const auto views = window->views();
  for (const ViewProjection& view : views) {
    for (std::int32_t i = 0; i < model().vertexCount; ++i) {
      // Vertices from index 5 on belong to the second and newest path, drawn in its own colour.
      const std::uint32_t dot = i >= 5 ? newestColour : vertexColour;
      EXPECT_EQ(shown.at(view.toPixel(model().position(i))), dot) << "vertex " << i;
    }
    for (const ModelEdge& edge : model().edges()) {
      const PixelPoint a = view.toPixel(model().position(edge.first));
      const PixelPoint b = view.toPixel(model().position(edge.second));
      const PixelPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
      const std::uint32_t colour = edge.first >= 5 ? newestColour : edgeColour;
      EXPECT_TRUE(shown.hasAround(middle, colour))
          << "edge " << edge.first << "-" << edge.second << " at " << middle.x << ", " << middle.y;
    }
  }
  // The axis X = 0 of the top view is a grid line of its own colour.
  const int axis = views[0].toPixel({}).x;
  // A pixel 8 above the bottom of the top view on X = 0 has the axis colour, and one 3 pixels to
  // the right does not, so the line is narrow.
  EXPECT_EQ(shown.at({axis, views[0].frame.top + views[0].frame.height - 8}), axisColour);
  EXPECT_NE(shown.at({axis + 3, views[0].frame.top + views[0].frame.height - 8}), axisColour);

  document->setCursor({-20, 10, 15});  // the views fit the cursor too
  command(L"Edit", L"Undo");
  const Picture undone = picture(handle());
  const ViewProjection& top = window->views()[0];
  // After the undo only the first path, vertices 0 to 4, is left, and the midpoint of its edge 1
  // to 2 must now show in the newest colour.
  const PixelPoint a = top.toPixel(model().position(1)), b = top.toPixel(model().position(2));
  EXPECT_TRUE(undone.hasAround({(a.x + b.x) / 2, (a.y + b.y) / 2}, newestColour))
      << "after undo the path that is now last is the newest";
}

TEST_F(HostWindowTest, SavedObjHoldsTheModelAndClearIsOneUndoStep) {
  document->setCursor({-3, 4, 5});
  setFakeAnswer(true, 4);
  document->makeRandomPath(handle());
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"host_window_test.obj";
  // saveObj returns an empty string on success and a sentence saying why otherwise.
  ASSERT_EQ(L"", document->saveObj(path));
  EXPECT_FALSE(model().unsavedChanges());
  std::ifstream file(path.c_str());
  const ObjReadResult read = readObj(file);
  ASSERT_TRUE(read.model) << read.error;
  EXPECT_EQ(read.model->positions,
            (std::vector<ModelPosition>{{-3, 4, 5}, {-2, 6, 4}, {-1, 8, 3}, {0, 10, 2}}));
  EXPECT_EQ(read.model->edges, model().edges());

  // The clear is one undo step; undoing it gives back the four vertices, the saved state, and the
  // path's own step beneath it.
  EXPECT_TRUE(document->clear());
  EXPECT_EQ(model().vertexCount, 0);
  EXPECT_EQ(model().edgeCount, 0);
  EXPECT_TRUE(document->undo());
  EXPECT_EQ(model().vertexCount, 4);
  EXPECT_EQ(model().edges(), read.model->edges);
  EXPECT_FALSE(model().unsavedChanges()) << "undoing the clear gives back the saved model";
  EXPECT_EQ(model().undoDepth(), 1u) << "the path's own undo step is kept";
}

// How the user leaves: File > Exit or the window's close box.
enum class Leave { Exit, CloseBox };

struct LeaveCase {
  Leave how;
  bool saved;
  // answer is what the user gives to the question about unsaved changes; windowGone tells whether
  // the window is expected to close.
  int answer;  // 0: no question is expected
  bool windowGone;
};

class HostWindowLeaveTest : public HostWindowTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(HostWindowLeaveTest, UnsavedChangesAreNotLostWithoutAQuestion) {
  const LeaveCase c = GetParam();
  addPath(4);
  if (c.saved) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    ASSERT_EQ(L"", document->saveObj(std::wstring(folder) + L"host_window_leave.obj"));
  }
  const HWND w = handle();
  std::vector<std::wstring> seen;
  std::wstring problem;
  {
    // When no question is expected, a Cancel is still ready, so a box that appears anyway is
    // answered and shows up in seen.
    BoxAnswerer user(w, {c.answer == 0 ? IDCANCEL : c.answer});
    if (c.how == Leave::Exit) {
      command(L"File", L"Exit");
    } else {
      PostMessageW(w, WM_CLOSE, 0, 0);
      pump();
    }
    user.finish();
    // What the answerer saw and any problem it met are copied out before it goes out of scope.
    seen = user.seen;
    problem = user.problem;
  }
  EXPECT_EQ(problem, L"");
  if (c.answer == 0) {
    EXPECT_TRUE(seen.empty()) << "a saved model closes without a question";
  } else {
    ASSERT_EQ(seen.size(), 1u) << "one question before unsaved changes are lost";
    EXPECT_NE(seen[0].find(L"not saved"), std::wstring::npos) << seen[0];
  }
  EXPECT_EQ(!IsWindow(w), c.windowGone);
  // Whether the window closes or not, the model keeps the path's four vertices.
  EXPECT_EQ(model().vertexCount, 4);
}

INSTANTIATE_TEST_SUITE_P(ExitAndCloseBox, HostWindowLeaveTest,
                         testing::Values(LeaveCase{Leave::Exit, false, IDCANCEL, false},
                                         LeaveCase{Leave::Exit, false, IDNO, true},
                                         LeaveCase{Leave::CloseBox, false, IDCANCEL, false},
                                         LeaveCase{Leave::CloseBox, false, IDNO, true},
                                         LeaveCase{Leave::Exit, true, 0, true},
                                         LeaveCase{Leave::CloseBox, true, 0, true}),
                         [](const testing::TestParamInfo<LeaveCase>& info) {
                           // Builds each instance's name, such as "ExitUnsavedAnsweredNo"; saved
                           // cases expect no question, so their names end at "Saved".
                           const LeaveCase& c = info.param;
                           return std::string(c.how == Leave::Exit ? "Exit" : "CloseBox") +
                                  (c.saved ? "Saved" : "Unsaved") +
                                  (c.answer == IDNO       ? "AnsweredNo"
                                   : c.answer == IDCANCEL ? "AnsweredCancel"
                                                          : "");
                         });

TEST_F(HostWindowTest, YesToSavingOpensTheSaveDialogAndCancellingItKeepsTheWindow) {
  addPath(4);
  const HWND w = handle();
  std::vector<std::wstring> seen;
  {
    // Yes to the question opens the save dialog, which is cancelled; two boxes are seen, the
    // window stays and the changes stay unsaved.
    BoxAnswerer user(w, {IDYES, IDCANCEL});  // the question, then the file dialog
    command(L"File", L"Exit");
    user.finish();
    seen = user.seen;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(model().unsavedChanges());
}

TEST_F(HostWindowTest, ClearAsksOnlyForUnsavedChanges) {
  addPath(4);
  {
    // With unsaved changes a clear asks first; cancelling leaves the four vertices in place.
    BoxAnswerer user(handle(), {IDCANCEL});
    command(L"Edit", L"Clear");
    user.finish();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.problem, L"");
  }
  EXPECT_EQ(model().vertexCount, 4) << "cancelled";
  {
    BoxAnswerer user(handle(), {IDOK});
    command(L"Edit", L"Clear");
    user.finish();
    EXPECT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.problem, L"");
  }
  EXPECT_EQ(model().vertexCount, 0);
  command(L"Edit", L"Undo");
  EXPECT_EQ(model().vertexCount, 4);

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // Once saved, a clear goes ahead without any box.
  ASSERT_EQ(L"", document->saveObj(std::wstring(folder) + L"host_window_clear.obj"));
  {
    BoxAnswerer user(handle(), {IDCANCEL});
    command(L"Edit", L"Clear");
    user.finish();
    EXPECT_TRUE(user.seen.empty());
  }
  EXPECT_EQ(model().vertexCount, 0);
}

TEST(HostWindowWithoutPlugin, TheMenuCommandDoesNotCallAnything) {
  HostDocument document(nullptr, L"the plug-in file \"x.dll\" does not exist");
  HostWindow window(document);
  ASSERT_TRUE(window.create(400, 300, SW_SHOWNOACTIVATE));
  // Without a plug-in the command calls nothing: the outcome says no call was made and the model
  // stays empty.
  EXPECT_FALSE(document.makeRandomPath(window.handle()).made);
  EXPECT_EQ(document.model().vertexCount, 0);
}

TEST_F(HostWindowTest, FittedViewsFitAgainWhenTheWindowIsResizedAndAZoomIsKept) {
  addPath(6);
  const auto before = window->views();
  const auto resize = [this](int width, int height) {
    SetWindowPos(handle(), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
  };
  resize(1000, 760);
  const auto resized = window->views();
  EXPECT_NE(resized[0].frame, before[0].frame);
  // Fitted views are fitted again to the new window size, so both the frame and the scale change.
  EXPECT_NE(resized[0].scale, before[0].scale) << "the views did not fit the new size";
  window->fitViews();
  expectSameViews(window->views(), resized, "View > Fit after the resize");

  wheel(inView(1, 0.3, 0.3), WHEEL_DELTA);
  const auto zoomed = window->views();
  resize(800, 600);
  // After a zoom the views are no longer fitted, so a resize keeps the user's scale and centre.
  EXPECT_EQ(window->views()[1].scale, zoomed[1].scale) << "a resize undid the user's zoom";
  EXPECT_EQ(window->views()[1].centerHorizontal, zoomed[1].centerHorizontal);
}

// The newest path is drawn last, edges and dots in its own colour, so that a model dense with
// older vertices does not hide it.
TEST_F(HostWindowTest, TheNewestPathStaysInSightOverADenseModel) {
  addPath(400);                                   // older: the line (i, 2i, -i) from the origin
  const PluginCall newest = addPath(3);           // the same places again
  document->setCursor({100000, 100000, 100000});  // out of sight, not to hide anything
  pump();
  const Picture shown = picture(handle());
  for (const ViewProjection& view : window->views()) {
    // The newest path runs from the count before its call, 400, to the end.
    for (std::int32_t i = newest.model.verticesBefore; i < model().vertexCount; ++i) {
      EXPECT_EQ(shown.at(view.toPixel(model().position(i))), newestColour) << "vertex " << i;
    }
    // Vertex 399 is the older path's last, at a place the three-vertex path does not reach, so it
    // keeps the vertex colour.
    EXPECT_EQ(shown.at(view.toPixel(model().position(399))), vertexColour);
  }
}

TEST_F(HostWindowTest, TheReplayPromptShowsAllOfItsText) {
  const UINT replay = menuCommand(handle(), L"Plug-in", L"Replay at clock second...");
  ASSERT_NE(replay, 0u);
  RECT prompt{}, needed{}, field{};
  std::wstring text;
  DialogDriver driver(L"Replay at clock second");
  const DialogRun run =
      driver.drive([&] { SendMessageW(handle(), WM_COMMAND, MAKEWPARAM(replay, 0), 0); },
                   [&](DialogUser& u) {
                     // The label is measured on the host's thread, with the font the label draws
                     // with.
                     u.onHostThread([&] {
                       HWND label = FindWindowExW(u.dialog(), nullptr, L"Static", nullptr);
                       wchar_t buffer[512] = {};
                       GetWindowTextW(label, buffer, 512);
                       text = buffer;
                       GetClientRect(label, &needed);
                       HDC dc = GetDC(label);
                       HGDIOBJ previous = SelectObject(
                           dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
                       // DT_CALCRECT leaves the text undrawn and sets needed to the height it
                       // takes when wrapped to the label's width.
                       DrawTextW(dc, buffer, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                       SelectObject(dc, previous);
                       ReleaseDC(label, dc);
                       GetWindowRect(label, &prompt);
                       GetWindowRect(GetDlgItem(u.dialog(), numberPromptFieldId), &field);
                     });
                     u.press(VK_ESCAPE);
                   });
  EXPECT_EQ(run.error, "");
  // The prompt names the latest second it accepts.
  EXPECT_NE(text.find(std::to_wstring(latestClockSecond)), std::wstring::npos) << "names the range";
  EXPECT_LE(needed.bottom, prompt.bottom - prompt.top) << "the text needs more lines than it has";
  EXPECT_GE(field.top, prompt.bottom) << "the field covers the prompt's last line";
}

// The menu's shortcut texts and the accelerator table come from one list; here, that each text
// has its accelerator and each accelerator its menu entry.
TEST_F(HostWindowTest, EachShortcutInTheMenuIsAnAcceleratorOfItsCommand) {
  // With no buffer, CopyAcceleratorTableW returns the number of entries, which sizes the table for
  // the second call.
  std::vector<ACCEL> table(
      static_cast<std::size_t>(CopyAcceleratorTableW(window->accelerators(), nullptr, 0)));
  CopyAcceleratorTableW(window->accelerators(), table.data(), static_cast<int>(table.size()));
  std::vector<UINT> commands;
  HMENU bar = GetMenu(handle());
  int shortcuts = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(popup); ++j) {
      const UINT command = GetMenuItemID(popup, j);
      commands.push_back(command);
      wchar_t text[64] = {};
      GetMenuStringW(popup, static_cast<UINT>(j), text, 64, MF_BYPOSITION);
      const std::wstring entry = text;
      // A shortcut text follows a tab in the entry's text; entries without a tab have no shortcut.
      const std::size_t tab = entry.find(L'\t');
      if (tab == std::wstring::npos) continue;
      ++shortcuts;
      std::wstring key = entry.substr(tab + 1);
      const bool control = key.rfind(L"Ctrl+", 0) == 0;
      if (control) key = key.substr(5);
      // Apart from "Home", the key is its first character, which for a letter or digit is also its
      // virtual-key code.
      const WORD virtualKey = key == L"Home" ? VK_HOME : static_cast<WORD>(key[0]);
      bool found = false;
      for (const ACCEL& a : table) {
        found = found || (a.cmd == command && a.key == virtualKey &&
                          ((a.fVirt & FCONTROL) != 0) == control && (a.fVirt & FVIRTKEY) != 0);
      }
      EXPECT_TRUE(found) << "no accelerator for " << narrow(entry);
    }
  }
  // Five menu entries carry a shortcut.
  EXPECT_EQ(shortcuts, 5);
  // The other way round: each accelerator's command must belong to some menu entry.
  for (const ACCEL& a : table) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), a.cmd), commands.end())
        << "accelerator for command " << a.cmd << ", which no menu entry has";
  }
}

TEST_F(HostWindowTest, AFailedSaveSaysWhyAndTheModelStaysUnsaved) {
  addPath(3);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // A save into a folder that does not exist returns this sentence, and the model stays unsaved.
  EXPECT_EQ(document->saveObj(std::wstring(folder) + L"no-such-folder\\path.obj"),
            L"its folder does not exist (make it first, or choose another)");
  EXPECT_TRUE(model().unsavedChanges());
}

// With the largest count the dialog takes and no room for the arrays to grow, the host says how
// far its memory reached, in its own words, and blames nothing on the plug-in.
TEST(HostWindowOutOfMemory, TheHostSaysHowFarItsMemoryReachedAndBlamesNotThePlugIn) {
  LoadProblem problem;
  auto plugin = PluginLibrary::load(besideTest(L"vagrel.dll"), problem);
  ASSERT_NE(plugin, nullptr) << problem.sentence;
  HostDocument document(std::move(plugin), L"");
  HostWindow window(document);
  ASSERT_TRUE(window.create(800, 600, SW_SHOWNOACTIVATE));
  pumpMessages();
  const UINT make = menuCommand(window.handle(), L"Plug-in", L"Make Random Path...");
  ASSERT_NE(make, 0u);
  // Both threads exist before the address space is filled: a thread's stack needs a megabyte.
  DialogDriver driver;
  // BoxAnswerer answers OK to the box titled "Out of memory".
  BoxAnswerer user(window.handle(), {IDOK}, L"Out of memory");
  DialogRun run;
  {
    // The address space is filled only for the call itself, and released before the answerer
    // finishes.
    const AddressSpaceFiller filler(1 << 20);
    run = driver.drive([&] { SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(make, 0), 0); },
                       [](DialogUser& u) {
                         // 9999999 is the largest count the dialog takes.
                         u.typeOver("9999999");
                         u.press(VK_RETURN);
                       });
  }
  user.finish();
  EXPECT_EQ(run.error, "");
  const std::int32_t held = document.model().vertexCount;
  // The host keeps what it managed to append: more than one vertex but fewer than asked for, and
  // the message names exactly that count.
  EXPECT_GT(held, 1);
  EXPECT_LT(held, 9999999);
  ASSERT_EQ(user.seen.size(), 1u) << "one message";
  EXPECT_NE(user.seen[0].find(L"The host had memory for " + std::to_wstring(held) +
                              L" of 9999999 vertices"),
            std::wstring::npos)
      << narrow(user.seen[0]);
  // The message does not use the word "contract", which the test takes as blaming the plug-in.
  EXPECT_EQ(user.seen[0].find(L"contract"), std::wstring::npos);
  EXPECT_EQ(user.problem, L"");
}
