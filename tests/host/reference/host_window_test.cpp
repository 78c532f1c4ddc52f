#include "host/reference/host_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/common/wine_windows.h"
#include "host/reference/number_prompt.h"
#include "host/reference/obj_file.h"
#include "tests/fixtures/beside_test.h"

namespace {

// The test opens and closes windows and message boxes on a display without a window manager.
[[maybe_unused]] const bool windowsUnmanaged = setWindowsManagedUnderWine(false);

constexpr std::uint32_t cursorRed = 0xD21E1E;  // RGB(210, 30, 30) as a 32-bit bitmap holds it
constexpr std::uint32_t vertexColour = 0x141414;
constexpr std::uint32_t edgeColour = 0x2846A0;
constexpr std::uint32_t newestEdgeColour = 0x00783C;

// Runs the window's messages the way the program's loop does, until none are left.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LPARAM at(PixelPoint p) { return MAKELPARAM(p.x, p.y); }

std::wstring withoutMnemonic(const wchar_t* text) {
  std::wstring out;
  for (const wchar_t* c = text; *c != L'\0' && *c != L'\t'; ++c) {
    if (*c != L'&') out += *c;
  }
  return out;
}

// The command of a menu entry as the user finds it, by the texts shown; 0 when there is none.
UINT menuCommand(HWND window, const wchar_t* menu, const wchar_t* entry) {
  HMENU bar = GetMenu(window);
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    wchar_t text[64];
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    if (withoutMnemonic(text) != menu) continue;
    HMENU popup = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(popup); ++j) {
      GetMenuStringW(popup, static_cast<UINT>(j), text, 64, MF_BYPOSITION);
      if (withoutMnemonic(text) == entry) return GetMenuItemID(popup, j);
    }
  }
  return 0;
}

// The client area as the window paints it.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(PixelPoint p) const {
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return 0xFFFFFFFF;
    return pixels[static_cast<std::size_t>(p.y * width + p.x)] & 0xFFFFFF;
  }
  // Whether the colour is at the pixel or one of its eight neighbours.
  bool hasAround(PixelPoint p, std::uint32_t colour) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (at({p.x + dx, p.y + dy}) == colour) return true;
      }
    }
    return false;
  }
};

Picture picture(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  Picture picture;
  picture.width = client.right;
  picture.height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(first, first + picture.width * picture.height);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return picture;
}

void expectSameViews(const std::array<ViewProjection, 3>& a, const std::array<ViewProjection, 3>& b,
                     const char* when) {
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a[k].frame, b[k].frame) << when;
    EXPECT_EQ(a[k].scale, b[k].scale) << when << ": view " << k << " zoomed";
    EXPECT_EQ(a[k].centerHorizontal, b[k].centerHorizontal) << when << ": view " << k << " moved";
    EXPECT_EQ(a[k].centerVertical, b[k].centerVertical) << when << ": view " << k << " moved";
  }
}

// Plays the user at the host's message boxes, from a thread of its own, while the host's thread
// waits inside the box: each box owned by the window gets the next answer, by a click on its
// button. A box without the button asked for is cancelled, so that the test goes on and fails.
class BoxAnswerer {
 public:
  BoxAnswerer(HWND owner, std::vector<int> answers)
      : owner_(owner), answers_(std::move(answers)), thread_([this] { run(); }) {}
  ~BoxAnswerer() { finish(); }
  // Stops answering; only then are `seen` and `problem` safe to read.
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The title and text of every box answered, and what was wrong with answering it.
  std::vector<std::wstring> seen;
  std::wstring problem;

 private:
  void run() {
    std::size_t next = 0;
    HWND answered = nullptr;
    while (!stop_) {
      HWND box = findBox();
      if (box == nullptr || box == answered) {
        Sleep(10);
        continue;
      }
      wchar_t title[128] = {}, text[512] = {};
      GetWindowTextW(box, title, 128);
      GetDlgItemTextW(box, 0xFFFF, text, 512);  // a message box's text
      seen.push_back(std::wstring(title) + L": " + text);
      const int answer = next < answers_.size() ? answers_[next++] : IDCANCEL;
      HWND button = GetDlgItem(box, answer);
      if (button == nullptr) {
        problem = L"no button " + std::to_wstring(answer) + L" in \"" + title + L"\"";
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      } else {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
      }
      answered = box;
    }
  }

  struct Search {
    HWND owner;
    HWND found;
  };
  static BOOL CALLBACK match(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner &&
        IsWindowVisible(window)) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }
  HWND findBox() const {
    Search search{owner_, nullptr};
    EnumThreadWindows(GetWindowThreadProcessId(owner_, nullptr), &match,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND owner_;
  std::vector<int> answers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HostWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    pump();  // also takes the quit message the last test's window left
    std::wstring problem;
    auto plugin = PluginLibrary::load(besideTest(L"fake_plugin.dll"), problem);
    ASSERT_NE(plugin, nullptr);
    fakeModule = GetModuleHandleW(besideTest(L"fake_plugin.dll").c_str());
    setFakeAnswer = reinterpret_cast<void (*)(bool, std::int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "setFakeAnswer")));
    lastOwnerWindow = reinterpret_cast<HWND (*)()>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "lastOwnerWindow")));
    lastClockSecond = reinterpret_cast<std::int64_t (*)()>(
        reinterpret_cast<void*>(GetProcAddress(fakeModule, "lastClockSecond")));
    ASSERT_NE(setFakeAnswer, nullptr);
    window = std::make_unique<HostWindow>(model, std::move(plugin), L"");
    ASSERT_TRUE(window->create(800, 600, SW_SHOWNOACTIVATE));
    pump();
  }

  void TearDown() override {
    window.reset();
    pump();
  }

  HWND handle() const { return window->handle(); }

  // A pixel of view k (0 top, 1 front, 2 side) at a fraction of its width and height.
  PixelPoint inView(std::size_t k, double across, double down) const {
    const PixelRect& f = window->views()[k].frame;
    return {f.left + static_cast<int>(f.width * across), f.top + static_cast<int>(f.height * down)};
  }

  void post(UINT message, WPARAM wParam, PixelPoint p) {
    PostMessageW(handle(), message, wParam, at(p));
    pump();
  }

  void wheel(PixelPoint p, int delta) {
    POINT screen{p.x, p.y};
    ClientToScreen(handle(), &screen);
    PostMessageW(handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
    pump();
  }

  void command(const wchar_t* menu, const wchar_t* entry) {
    const UINT id = menuCommand(handle(), menu, entry);
    ASSERT_NE(id, 0u) << "no menu entry " << menu << " > " << entry;
    PostMessageW(handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pump();
  }

  void addPath(std::int32_t vertices) {
    setFakeAnswer(true, vertices);
    window->makeRandomPath();
    pump();
  }

  // Clicks at each pixel in turn and checks that the cursor lands on the model point under it
  // as the views showed it before, and that the views stay where they are.
  void expectClicksLand(const std::vector<std::pair<std::size_t, PixelPoint>>& clicks) {
    for (const auto& [k, p] : clicks) {
      const auto before = window->views();
      const ModelPosition old = model.cursor();
      const ModelPosition expected = before[k].toModel(p, old);
      post(WM_LBUTTONDOWN, MK_LBUTTON, p);
      post(WM_LBUTTONUP, 0, p);
      EXPECT_EQ(model.cursor(), expected) << "click at " << p.x << ", " << p.y;
      expectSameViews(window->views(), before, "after a click");

      // The ring's cross is drawn where the cursor now is in every view, and no longer where it
      // was.
      const Picture shown = picture(handle());
      for (std::size_t v = 0; v < 3; ++v) {
        const PixelPoint ring = before[v].toPixel(expected);
        const PixelPoint was = before[v].toPixel(old);
        if (!insideWithMargin(before[v], ring)) continue;
        EXPECT_EQ(shown.at({ring.x + 10, ring.y}), cursorRed) << "view " << v;
        EXPECT_EQ(shown.at({ring.x, ring.y - 10}), cursorRed) << "view " << v;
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

  HostModel model;
  std::unique_ptr<HostWindow> window;
  HMODULE fakeModule = nullptr;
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
  const Case cases[] = {
      {"1000000000", false, 1000000000},
      {"4294967303", false, (std::int64_t{1} << 32) + 7},
      {"12x", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::int32_t before = model.vertexCount;
    const UINT replay = menuCommand(handle(), L"Plug-in", L"Replay at clock second...");
    ASSERT_NE(replay, 0u);
    std::string shownAfterOk;
    DialogDriver driver(L"Replay at clock second");
    const DialogRun run =
        driver.drive([&] { SendMessageW(handle(), WM_COMMAND, MAKEWPARAM(replay, 0), 0); },
                     [&](DialogUser& u) {
                       u.typeOver(c.typed);
                       u.press(VK_RETURN);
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
      EXPECT_EQ(model.vertexCount, before) << "no call";
    } else {
      EXPECT_EQ(lastClockSecond(), c.shown);
      EXPECT_GT(model.vertexCount, before);
    }
  }
  // Without a chosen second the plug-in reads the real clock.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  window->makeRandomPath();
  EXPECT_GE(lastClockSecond(), now);
  EXPECT_LE(lastClockSecond(), now + 60);
}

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
  EXPECT_EQ(first.counts.breachCount, 0);
  EXPECT_LE(first.secondBefore, first.secondAfter);
  setFakeAnswer(true, 3);
  const PathOutcome second = window->makeRandomPath();
  EXPECT_EQ(second.verticesBefore, 5);
  EXPECT_EQ(second.edgesBefore, 4);
  EXPECT_EQ(model.vertexCount, 8);
  EXPECT_EQ(model.edgeCount, 6);
  EXPECT_EQ(model.position(5), (ModelPosition{10, 0, 0}));

  EXPECT_TRUE(window->undo());
  EXPECT_EQ(model.vertexCount, 5);
  EXPECT_EQ(model.edgeCount, 4);
  EXPECT_TRUE(window->undo());
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_FALSE(window->undo());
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

TEST_F(HostWindowTest, RedoFromTheMenuBringsBackWhatUndoTookAndANewPathDropsIt) {
  addPath(5);
  addPath(3);
  command(L"Edit", L"Undo");
  command(L"Edit", L"Undo");
  EXPECT_EQ(model.vertexCount, 0);
  command(L"Edit", L"Redo");
  EXPECT_EQ(model.vertexCount, 5);
  addPath(2);
  EXPECT_EQ(model.vertexCount, 7);
  command(L"Edit", L"Redo");
  EXPECT_EQ(model.vertexCount, 7) << "the redo step must be gone after a new path";
  EXPECT_EQ(model.redoDepth(), 0u);
}

TEST_F(HostWindowTest, AClickPutsTheCursorOnThePointUnderThePointerAndTheViewsStay) {
  model.cursorZ = 7;
  // The empty model, then one with a small path: near the middle, off to a corner, each view.
  expectClicksLand({{0, inView(0, 0.75, 0.25)},
                    {0, inView(0, 0.2, 0.8)},
                    {1, inView(1, 0.3, 0.3)},
                    {2, inView(2, 0.8, 0.7)},
                    {2, inView(2, 0.5, 0.5)}});

  window->setCursor({});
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
  const ModelPosition start = model.cursor();
  post(WM_LBUTTONDOWN, MK_LBUTTON, way[0]);
  EXPECT_EQ(model.cursor(), views[1].toModel(way[0], start));
  for (std::size_t i = 1; i < way.size(); ++i) {
    post(WM_MOUSEMOVE, MK_LBUTTON, way[i]);
    EXPECT_EQ(model.cursor(), views[1].toModel(way[i], start)) << "step " << i;
  }
  // On into the top view above: still the front view's X and Z under the pointer.
  const PixelPoint above = inView(0, 0.9, 0.8);
  post(WM_MOUSEMOVE, MK_LBUTTON, above);
  EXPECT_EQ(model.cursor(), views[1].toModel(above, start));
  post(WM_LBUTTONUP, 0, above);
  expectSameViews(window->views(), views, "after a drag");
  const ModelPosition dropped = model.cursor();
  post(WM_MOUSEMOVE, 0, inView(1, 0.2, 0.2));
  EXPECT_EQ(model.cursor(), dropped) << "the cursor follows only while the button is down";
}

TEST_F(HostWindowTest, TheWheelZoomsAboutThePointerInAllViewsAtOnce) {
  addPath(6);
  const auto before = window->views();
  const ModelPosition cursor = model.cursor();
  const PixelPoint p = inView(2, 0.8, 0.3);
  wheel(p, WHEEL_DELTA);
  const auto zoomedIn = window->views();
  for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(zoomedIn[k].scale, before[k].scale * 1.25);
  EXPECT_NEAR(zoomedIn[2].horizontalAt(p.x), before[2].horizontalAt(p.x), 1e-9);
  EXPECT_NEAR(zoomedIn[2].verticalAt(p.y), before[2].verticalAt(p.y), 1e-9);
  EXPECT_EQ(model.cursor(), cursor) << "zooming does not move the cursor";

  wheel(p, -2 * WHEEL_DELTA);
  const auto zoomedOut = window->views();
  EXPECT_DOUBLE_EQ(zoomedOut[0].scale, before[0].scale / 1.25);
  EXPECT_NEAR(zoomedOut[2].verticalAt(p.y), before[2].verticalAt(p.y), 1e-9);
  expectClicksLand({{2, p}, {0, inView(0, 0.3, 0.6)}});
}

TEST_F(HostWindowTest, AMiddleDragPansAndLeavesTheCursorAlone) {
  addPath(6);
  const auto before = window->views();
  const ModelPosition cursor = model.cursor();
  const PixelPoint grab = inView(0, 0.3, 0.3), drop = inView(0, 0.6, 0.7);
  post(WM_MBUTTONDOWN, MK_MBUTTON, grab);
  post(WM_MOUSEMOVE, MK_MBUTTON, inView(0, 0.4, 0.5));
  post(WM_MOUSEMOVE, MK_MBUTTON, drop);
  post(WM_MBUTTONUP, 0, drop);
  const auto after = window->views();
  EXPECT_EQ(model.cursor(), cursor);
  EXPECT_EQ(after[0].scale, before[0].scale);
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
  window->fitViews();
  expectSameViews(window->views(), fitted, "after fitting fitted views");
  wheel(inView(1, 0.2, 0.2), 3 * WHEEL_DELTA);
  post(WM_MBUTTONDOWN, MK_MBUTTON, inView(1, 0.5, 0.5));
  post(WM_MBUTTONUP, 0, inView(1, 0.6, 0.5));
  EXPECT_NE(window->views()[1].scale, fitted[1].scale);
  command(L"View", L"Fit");
  expectSameViews(window->views(), fitted, "after View > Fit");

  wheel(inView(1, 0.2, 0.2), -WHEEL_DELTA);
  post(WM_KEYDOWN, 'F', {});
  expectSameViews(window->views(), fitted, "after the key F");
}

TEST_F(HostWindowTest, TheViewsShowEdgesVerticesTheNewestPathAndTheGrid) {
  window->setReferenceLength(1);  // the paths fill the views, each edge many pixels long
  addPath(5);
  window->setCursor({-20, 10, 15});
  addPath(4);
  window->setCursor({100000, 100000, 100000});  // out of sight, not to hide anything
  pump();
  const Picture shown = picture(handle());
  const auto views = window->views();
  for (const ViewProjection& view : views) {
    for (std::int32_t i = 0; i < model.vertexCount; ++i) {
      EXPECT_EQ(shown.at(view.toPixel(model.position(i))), vertexColour) << "vertex " << i;
    }
    for (const ModelEdge& edge : model.edges()) {
      const PixelPoint a = view.toPixel(model.position(edge.first));
      const PixelPoint b = view.toPixel(model.position(edge.second));
      const PixelPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
      const std::uint32_t colour = edge.first >= 5 ? newestEdgeColour : edgeColour;
      EXPECT_TRUE(shown.hasAround(middle, colour))
          << "edge " << edge.first << "-" << edge.second << " at " << middle.x << ", " << middle.y;
    }
  }
  // The axis X = 0 of the top view is a grid line of its own colour.
  const int axis = views[0].toPixel({}).x;
  EXPECT_EQ(shown.at({axis, views[0].frame.top + views[0].frame.height - 8}), 0xAAAABEu);
  EXPECT_NE(shown.at({axis + 3, views[0].frame.top + views[0].frame.height - 8}), 0xAAAABEu);

  window->setCursor({-20, 10, 15});  // the views fit the cursor too
  command(L"Edit", L"Undo");
  const Picture undone = picture(handle());
  const ViewProjection& top = window->views()[0];
  const PixelPoint a = top.toPixel(model.position(1)), b = top.toPixel(model.position(2));
  EXPECT_TRUE(undone.hasAround({(a.x + b.x) / 2, (a.y + b.y) / 2}, newestEdgeColour))
      << "after undo the path that is now last is the newest";
}

TEST_F(HostWindowTest, SavedObjHoldsTheModelAndClearIsOneUndoStep) {
  window->setCursor({-3, 4, 5});
  setFakeAnswer(true, 4);
  window->makeRandomPath();
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"host_window_test.obj";
  ASSERT_TRUE(window->saveObj(path));
  EXPECT_FALSE(model.unsavedChanges());
  std::ifstream file(path.c_str());
  const ObjReadResult read = readObj(file);
  ASSERT_TRUE(read.model) << read.error;
  EXPECT_EQ(read.model->positions,
            (std::vector<ModelPosition>{{-3, 4, 5}, {-2, 6, 4}, {-1, 8, 3}, {0, 10, 2}}));
  EXPECT_EQ(read.model->edges, model.edges());

  EXPECT_TRUE(window->clearModel());
  EXPECT_EQ(model.vertexCount, 0);
  EXPECT_EQ(model.edgeCount, 0);
  EXPECT_TRUE(window->undo());
  EXPECT_EQ(model.vertexCount, 4);
  EXPECT_EQ(model.edges(), read.model->edges);
  EXPECT_FALSE(model.unsavedChanges()) << "undoing the clear gives back the saved model";
  EXPECT_EQ(model.undoDepth(), 1u) << "the path's own undo step is kept";
}

// How the user leaves: File > Exit or the window's close box.
enum class Leave { Exit, CloseBox };

struct LeaveCase {
  Leave how;
  bool saved;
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
    ASSERT_TRUE(window->saveObj(std::wstring(folder) + L"host_window_leave.obj"));
  }
  const HWND w = handle();
  std::vector<std::wstring> seen;
  std::wstring problem;
  {
    BoxAnswerer user(w, {c.answer == 0 ? IDCANCEL : c.answer});
    if (c.how == Leave::Exit) {
      command(L"File", L"Exit");
    } else {
      PostMessageW(w, WM_CLOSE, 0, 0);
      pump();
    }
    user.finish();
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
  EXPECT_EQ(model.vertexCount, 4);
}

INSTANTIATE_TEST_SUITE_P(ExitAndCloseBox, HostWindowLeaveTest,
                         testing::Values(LeaveCase{Leave::Exit, false, IDCANCEL, false},
                                         LeaveCase{Leave::Exit, false, IDNO, true},
                                         LeaveCase{Leave::CloseBox, false, IDCANCEL, false},
                                         LeaveCase{Leave::CloseBox, false, IDNO, true},
                                         LeaveCase{Leave::Exit, true, 0, true},
                                         LeaveCase{Leave::CloseBox, true, 0, true}),
                         [](const testing::TestParamInfo<LeaveCase>& info) {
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
    BoxAnswerer user(w, {IDYES, IDCANCEL});  // the question, then the file dialog
    command(L"File", L"Exit");
    user.finish();
    seen = user.seen;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(model.unsavedChanges());
}

TEST_F(HostWindowTest, ClearAsksOnlyForUnsavedChanges) {
  addPath(4);
  {
    BoxAnswerer user(handle(), {IDCANCEL});
    command(L"Edit", L"Clear");
    user.finish();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.problem, L"");
  }
  EXPECT_EQ(model.vertexCount, 4) << "cancelled";
  {
    BoxAnswerer user(handle(), {IDOK});
    command(L"Edit", L"Clear");
    user.finish();
    EXPECT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.problem, L"");
  }
  EXPECT_EQ(model.vertexCount, 0);
  command(L"Edit", L"Undo");
  EXPECT_EQ(model.vertexCount, 4);

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  ASSERT_TRUE(window->saveObj(std::wstring(folder) + L"host_window_clear.obj"));
  {
    BoxAnswerer user(handle(), {IDCANCEL});
    command(L"Edit", L"Clear");
    user.finish();
    EXPECT_TRUE(user.seen.empty());
  }
  EXPECT_EQ(model.vertexCount, 0);
}

TEST(HostWindowWithoutPlugin, TheMenuCommandDoesNotCallAnything) {
  HostModel model;
  HostWindow window(model, nullptr, L"The plug-in file \"x.dll\" does not exist.");
  ASSERT_TRUE(window.create(400, 300, SW_SHOWNOACTIVATE));
  EXPECT_FALSE(window.makeRandomPath().called);
  EXPECT_EQ(model.vertexCount, 0);
}
