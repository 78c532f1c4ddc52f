#include "host/reference/view_projection.h"

#include <gtest/gtest.h>

namespace {

const std::array<PixelRect, 3> frames{PixelRect{0, 0, 400, 300}, PixelRect{0, 300, 400, 300},
                                      PixelRect{400, 300, 400, 300}};

}  // namespace

TEST(ViewProjection, EachViewShowsItsAxesWithUpBeingUp) {
  ViewProjection top{ViewKind::Top, {0, 0, 200, 200}, 2.0, 0, 0};
  ViewProjection front{ViewKind::Front, {0, 0, 200, 200}, 2.0, 0, 0};
  ViewProjection side{ViewKind::Side, {0, 0, 200, 200}, 2.0, 0, 0};
  EXPECT_EQ(top.toPixel({10, 0, 99}).x, 120);   // +X right, Z not shown
  EXPECT_EQ(top.toPixel({0, 10, 99}).y, 80);    // +Y up the page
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
  const Case cases[] = {
      {{true, {}, {}}, {0, 0, 0}},
      {{false, {-50, -20, 0}, {30, 90, 5}}, {0, 0, 0}},
      {{false, {1000, 1000, 1000}, {1010, 1003, 1001}}, {-2000, 0, 0}},
      {{false, {-2147483647 - 1, 0, 0}, {2147483647, 1, 1}}, {0, 0, 0}},
  };
  const int margin = 10;
  for (const Case& c : cases) {
    const auto views = fitViews(c.bounds, c.cursor, frames, 40.0, margin);
    std::vector<ModelPosition> shown{c.cursor};
    if (!c.bounds.empty) {
      shown.push_back(c.bounds.low);
      shown.push_back(c.bounds.high);
    }
    for (const ViewProjection& view : views) {
      EXPECT_EQ(view.scale, views[0].scale) << "one scale for all views";
      for (const ModelPosition& p : shown) {
        const PixelPoint pixel = view.toPixel(p);
        EXPECT_GE(pixel.x, view.frame.left + margin - 1);
        EXPECT_LE(pixel.x, view.frame.left + view.frame.width - margin + 1);
        EXPECT_GE(pixel.y, view.frame.top + margin - 1);
        EXPECT_LE(pixel.y, view.frame.top + view.frame.height - margin + 1);
      }
    }
  }
}
