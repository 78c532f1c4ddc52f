#include "host/reference/host_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/fixtures/beside_test.h"
#include "host/reference/obj_file.h"

namespace {

class HostWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring problem;
    auto plugin = PluginLibrary::load(besideTest(L"fake_plugin.dll"), problem);
    ASSERT_NE(plugin, nullptr);
    fakeModule = GetModuleHandleW(besideTest(L"fake_plugin.dll").c_str());
    setFakeAnswer = reinterpret_cast<void (*)(bool, std::int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "setFakeAnswer")));
    lastOwnerWindow = reinterpret_cast<HWND (*)()>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "lastOwnerWindow")));
    ASSERT_NE(setFakeAnswer, nullptr);
    window = std::make_unique<HostWindow>(model, std::move(plugin), L"");
    ASSERT_TRUE(window->create(800, 600, SW_SHOWNOACTIVATE));
  }

  // The centre of a view's frame, in client coordinates: the top view is the upper left
  // quarter, the side view the lower right.
  POINT viewCentre(bool sideView) const {
    RECT client;
    GetClientRect(window->handle(), &client);
    const int width = client.right / 2, height = (client.bottom - 24) / 2;
    return sideView ? POINT{width + (client.right - width) / 2, height + height / 2}
                    : POINT{width / 2, height / 2};
  }

  void click(POINT p) {
    SendMessageW(window->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }

  HostModel model;
  std::unique_ptr<HostWindow> window;
  HMODULE fakeModule = nullptr;
  void (*setFakeAnswer)(bool, std::int32_t) = nullptr;
  HWND (*lastOwnerWindow)() = nullptr;
};

}  // namespace

TEST_F(HostWindowTest, EachConfirmedPathIsOneUndoStep) {
  model.cursorX = 10;
  setFakeAnswer(true, 5);
  const PathOutcome first = window->makeRandomPath();
  EXPECT_TRUE(first.called);
  EXPECT_TRUE(first.confirmed);
  EXPECT_EQ(lastOwnerWindow(), window->handle()) << "the dialog's owner is the host window";
  EXPECT_EQ(first.counts.notifyModelChanged, 1);
  EXPECT_EQ(first.counts.appendVertex, 5);
  EXPECT_EQ(first.counts.appendEdge, 4);
  EXPECT_EQ(first.counts.appendsWithoutReservation, 0);
  EXPECT_LE(first.secondBefore, first.secondAfter);
  setFakeAnswer(true, 3);
  const PathOutcome second = window->makeRandomPath();
  EXPECT_EQ(second.verticesBefore, 5);
  EXPECT_EQ(second.edgesBefore, 4);
  EXPECT_EQ(model.vertexCount, 8);
  EXPECT_EQ(model.edgeCount, 6);
  EXPECT_EQ(model.position(5), (ModelPosition{10, 0, 0}));

  EXPECT_TRUE(window->undoLastPath());
  EXPECT_EQ(model.vertexCount, 5);
  EXPECT_EQ(model.edgeCount, 4);
  EXPECT_TRUE(window->undoLastPath());
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_FALSE(window->undoLastPath());
}

TEST_F(HostWindowTest, ACancelledCallLeavesNoUndoStep) {
  setFakeAnswer(false, 5);
  const PathOutcome outcome = window->makeRandomPath();
  EXPECT_TRUE(outcome.called);
  EXPECT_FALSE(outcome.confirmed);
  EXPECT_EQ(outcome.counts.notifyModelChanged, 0);
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.undoDepth(), 0u);
}

TEST_F(HostWindowTest, AClickPlacesTheCursorOnTheViewsAxes) {
  window->setCursor({0, 0, 7});
  POINT top = viewCentre(false);
  click({top.x + 60, top.y - 40});  // right and up in the top view: +X, +Y
  EXPECT_GT(model.cursorX, 0);
  EXPECT_GT(model.cursorY, 0);
  EXPECT_EQ(model.cursorZ, 7);

  const ModelPosition before = model.cursor();
  POINT side = viewCentre(true);
  click({side.x - 60, side.y + 40});  // left and down in the side view: smaller Y and Z
  EXPECT_EQ(model.cursorX, before.x);
  EXPECT_LT(model.cursorY, before.y);
  EXPECT_LT(model.cursorZ, before.z);
}

TEST_F(HostWindowTest, SavedObjHoldsTheModelAndClearEmptiesIt) {
  window->setCursor({-3, 4, 5});
  setFakeAnswer(true, 4);
  window->makeRandomPath();
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"host_window_test.obj";
  ASSERT_TRUE(window->saveObj(path));
  std::ifstream file(path.c_str());
  const ObjReadResult read = readObj(file);
  ASSERT_TRUE(read.model) << read.error;
  EXPECT_EQ(read.model->positions,
            (std::vector<ModelPosition>{{-3, 4, 5}, {-2, 6, 4}, {-1, 8, 3}, {0, 10, 2}}));
  EXPECT_EQ(read.model->edges, model.edges());

  window->clearModel();
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.edgeCount, 0);
  EXPECT_FALSE(window->undoLastPath());
}

TEST(HostWindowWithoutPlugin, TheMenuCommandDoesNotCallAnything) {
  HostModel model;
  HostWindow window(model, nullptr, L"The plug-in file \"x.dll\" does not exist.");
  ASSERT_TRUE(window.create(400, 300, SW_SHOWNOACTIVATE));
  EXPECT_FALSE(window.makeRandomPath().called);
  EXPECT_EQ(model.vertexCount, 0);
}
