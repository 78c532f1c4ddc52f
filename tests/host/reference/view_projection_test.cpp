/*
 * Checks ViewProjection, which maps model positions to pixels and back for the top, front and side
 * views, and the camera functions built on it. fitCamera, zoomedAbout and pannedBy each return a
 * ViewCamera, one scale and one 3D centre shared by the three views. viewsOf turns that camera
 * into one ViewProjection per frame, in top, front, side order. The tests check that the views
 * agree with each other, that zoom and pan keep the picture under the pointer, and that
 * nearestPixel rounds and clamps.
 */
#include "host/reference/view_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Top at the top left, front below it and side to the right of the front, so top and front share
// columns and front and side share rows.
const std::array<PixelRect, 3> frames{PixelRect{0, 0, 400, 300}, PixelRect{0, 300, 400, 300},
                                      PixelRect{400, 300, 400, 300}};

}  // namespace

TEST(ViewProjection, EachViewShowsItsAxesWithUpBeingUp) {
  ViewProjection top{ViewKind::Top, {0, 0, 200, 200}, 2.0, 0, 0};
  ViewProjection front{ViewKind::Front, {0, 0, 200, 200}, 2.0, 0, 0};
  ViewProjection side{ViewKind::Side, {0, 0, 200, 200}, 2.0, 0, 0};
  // With scale 2 in a 200 pixel frame, 10 units along a shown axis move 20 pixels from the middle,
  // 100, to 120 across or 80 up.
  EXPECT_EQ(top.toPixel({10, 0, 99}).x, 120);  // +X right, Z not shown
  EXPECT_EQ(top.toPixel({0, 10, 99}).y, 80);   // +Y up the page
  EXPECT_EQ(front.toPixel({10, 99, 0}).x, 120);
  EXPECT_EQ(front.toPixel({0, 99, 10}).y, 80);  // +Z up
  EXPECT_EQ(side.toPixel({99, 10, 0}).x, 120);  // +Y right
  EXPECT_EQ(side.toPixel({99, 0, 10}).y, 80);
}

TEST(ViewProjection, AClickGivesTheViewsTwoAxesAndKeepsTheThird) {
  const ModelPosition keep{7, 8, 9};
  for (ViewKind kind : {ViewKind::Top, ViewKind::Front, ViewKind::Side}) {
    ViewProjection view{kind, {50, 20, 300, 200}, 4.0, 100, -30};
    const ModelPosition target{103, -25, -31};
    const ModelPosition clicked = view.toModel(view.toPixel(target), keep);
    const ViewAxes axes = axesOf(kind);
    // Arrays let the axis numbers from axesOf index x, y and z directly.
    const std::array<std::int32_t, 3> t{target.x, target.y, target.z}, k{keep.x, keep.y, keep.z},
        c{clicked.x, clicked.y, clicked.z};
    for (int axis = 0; axis < 3; ++axis) {
      const auto i = static_cast<std::size_t>(axis);
      const bool shown = axis == axes.horizontal || axis == axes.vertical;
      EXPECT_EQ(c[i], shown ? t[i] : k[i]) << "view " << static_cast<int>(kind) << " axis " << axis;
    }
  }
}

TEST(ViewProjection, FittedViewsShowEveryVertexAndTheCursor) {
  struct Case {
    ModelBounds bounds;
    ModelPosition cursor;
  };
  // An empty model, one around the origin, one far from the cursor and one spanning the whole
  // int32 range on X.
  const Case cases[] = {
      {{true, {}, {}}, {0, 0, 0}},
      {{false, {-50, -20, 0}, {30, 90, 5}}, {0, 0, 0}},
      {{false, {1000, 1000, 1000}, {1010, 1003, 1001}}, {-2000, 0, 0}},
      {{false, {-2147483647 - 1, 0, 0}, {2147483647, 1, 1}}, {0, 0, 0}},
  };
  const int margin = 10;
  for (const Case& c : cases) {
    const auto views = viewsOf(fitCamera(c.bounds, c.cursor, frames, 40.0, margin), frames);
    std::vector<ModelPosition> shown{c.cursor};
    if (!c.bounds.empty) {
      shown.push_back(c.bounds.low);
      shown.push_back(c.bounds.high);
    }
    for (const ViewProjection& view : views) {
      EXPECT_EQ(view.scale, views[0].scale) << "one scale for all views";
      for (const ModelPosition& p : shown) {
        const PixelPoint pixel = view.toPixel(p);
        // One pixel either way allows for rounding.
        EXPECT_GE(pixel.x, view.frame.left + margin - 1);
        EXPECT_LE(pixel.x, view.frame.left + view.frame.width - margin + 1);
        EXPECT_GE(pixel.y, view.frame.top + margin - 1);
        EXPECT_LE(pixel.y, view.frame.top + view.frame.height - margin + 1);
      }
    }
  }
}

TEST(ViewProjection, PixelsRoundHalfUpAndFarOnesAreClamped) {
  struct Case {
    double coordinate;
    int pixel;
  };
  // Half values go up: -0.5 gives 0 and -1.5 gives -1. Values out of range clamp to -(2^30) and
  // 2^30 - 1, and NaN goes to the low end.
  const Case cases[] = {{0.0, 0},
                        {0.5, 1},
                        {-0.5, 0},
                        {-1.5, -1},
                        {2.4999, 2},
                        {-2.5001, -3},
                        {1e300, (1 << 30) - 1},
                        {-std::numeric_limits<double>::infinity(), -(1 << 30)},
                        {std::nan(""), -(1 << 30)}};
  for (const Case& c : cases) EXPECT_EQ(nearestPixel(c.coordinate), c.pixel) << c.coordinate;
}

TEST(ViewProjection, TheTopAndFrontViewsShareColumnsAndTheFrontAndSideViewsShareRows) {
  ViewCamera camera;
  camera.scale = 0.37;
  camera.center = {120.5, -3000, 77};
  const auto views = viewsOf(camera, frames);
  for (std::int32_t value : {-100000, -7, 0, 13, 5000}) {
    EXPECT_EQ(views[0].toPixel({value, 11, 22}).x, views[1].toPixel({value, 33, 44}).x);
    EXPECT_EQ(views[1].toPixel({11, 22, value}).y, views[2].toPixel({33, 44, value}).y);
  }
}

// The model point under the pointer stays under it, whatever the view, the pointer and the
// factor; the coordinate the view does not show stays where it was.
TEST(ViewProjection, ZoomKeepsThePointUnderThePointer) {
  struct Case {
    double scale;
    double factor;
    PixelPoint pointer;  // relative to the frame's top left
  };
  const Case cases[] = {{0.5, 1.25, {10, 20}}, {0.5, 0.8, {390, 290}}, {3.0, 10.0, {200, 150}},
                        {1e-6, 1e-6, {0, 0}},  {900, 1.25, {301, 7}},  {2e-8, 0.1, {55, 250}}};
  for (const Case& c : cases) {
    ViewCamera camera;
    camera.scale = c.scale;
    camera.center = {-1234.5, 876, 42};
    const auto before = viewsOf(camera, frames);
    for (std::size_t k = 0; k < 3; ++k) {
      const PixelPoint pointer{frames[k].left + c.pointer.x, frames[k].top + c.pointer.y};
      const ViewCamera zoomed = zoomedAbout(camera, before[k], pointer, c.factor);
      const auto after = viewsOf(zoomed, frames);
      EXPECT_DOUBLE_EQ(zoomed.scale, std::clamp(c.scale * c.factor, smallestScale, largestScale));
      // The tolerance grows as the scale shrinks, since one pixel then spans more model units: at
      // scale 0.5 it is 1e-12 x (1e4 + 2e3) = 1.2e-8.
      const double tolerance = 1e-12 * (1e4 + 1e3 / std::min(zoomed.scale, camera.scale));
      EXPECT_NEAR(after[k].horizontalAt(pointer.x), before[k].horizontalAt(pointer.x), tolerance);
      EXPECT_NEAR(after[k].verticalAt(pointer.y), before[k].verticalAt(pointer.y), tolerance);
      const ViewAxes axes = axesOf(viewKinds[k]);
      // The axes are numbered 0 to 2, so the hidden one is 3 minus the two shown: for the top
      // view, 3 - 0 - 1 = 2.
      const auto hidden = static_cast<std::size_t>(3 - axes.horizontal - axes.vertical);
      EXPECT_EQ(zoomed.center[hidden], camera.center[hidden]) << "view " << k;
    }
  }
}

TEST(ViewProjection, PanMovesThePictureWithThePointer) {
  ViewCamera camera;
  camera.scale = 0.25;
  camera.center = {10, 20, 30};
  const auto before = viewsOf(camera, frames);
  for (std::size_t k = 0; k < 3; ++k) {
    const PixelPoint grab{frames[k].left + 100, frames[k].top + 80};
    // A drag of 37 pixels right and 12 up must leave the model point that was under grab under
    // grab moved by the same amount.
    const ViewCamera panned = pannedBy(camera, before[k], 37, -12);
    const auto after = viewsOf(panned, frames);
    EXPECT_EQ(panned.scale, camera.scale);
    EXPECT_DOUBLE_EQ(after[k].horizontalAt(grab.x + 37), before[k].horizontalAt(grab.x));
    EXPECT_DOUBLE_EQ(after[k].verticalAt(grab.y - 12), before[k].verticalAt(grab.y));
    const ModelPosition keep{1, 2, 3};
    EXPECT_EQ(after[k].toModel({grab.x + 37, grab.y - 12}, keep), before[k].toModel(grab, keep));
  }
}

TEST(ViewProjection, ZoomAndPanStopAtTheirLimits) {
  ViewCamera camera;
  for (int i = 0; i < 200; ++i)
    camera = zoomedAbout(camera, viewsOf(camera, frames)[0], {0, 0}, 2.0);
  EXPECT_EQ(camera.scale, largestScale);
  for (int i = 0; i < 200; ++i)
    camera = zoomedAbout(camera, viewsOf(camera, frames)[1], {0, 300}, 0.5);
  EXPECT_EQ(camera.scale, smallestScale);
  // In the side view Y runs across and Z up, so dragging left and down pushes both centre
  // coordinates out to farthestCenter; the side frame's top left pixel then maps to the int32
  // maximum on both, with X taken from keep.
  for (int i = 0; i < 100; ++i) camera = pannedBy(camera, viewsOf(camera, frames)[2], -1000, 1000);
  EXPECT_EQ(camera.center[1], farthestCenter);
  EXPECT_EQ(camera.center[2], farthestCenter);
  EXPECT_EQ(viewsOf(camera, frames)[2].toModel({400, 300}, {}),
            (ModelPosition{0, 2147483647, 2147483647}));
}
