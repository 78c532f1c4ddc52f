#include "host/reference/view_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t edgeColour = 1, newestColour = 2, vertexColour = 3, newestVertexColour = 4;
constexpr ModelStyle style{edgeColour, newestColour, vertexColour, newestVertexColour};

struct Canvas {
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) {}
  int width, height;
  std::vector<std::uint32_t> pixels;
  PixelCanvas view() { return {pixels.data(), width, height}; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A top view at one pixel per unit whose frame is the canvas: model X is the pixel column
// minus half the width, model Y half the height minus the pixel row.
ViewProjection pixelView(int width, int height) {
  return {ViewKind::Top, {0, 0, width, height}, 1.0, 0, 0};
}

ModelPosition atPixel(int width, int height, int x, int y) {
  return {x - width / 2, height / 2 - y, 0};
}

void drawOne(Canvas& canvas, const PixelRect& clip, const ViewProjection& view,
             const HostModel& model, std::int32_t newestFirstVertex) {
  ViewRaster().draw(canvas.view(), clip, view, model, newestFirstVertex, style);
}

struct Segment {
  int x0, y0, x1, y1;
};

// Each segment joins two vertices of its own.
void addSegments(HostModel& model, int width, int height, const std::vector<Segment>& segments) {
  for (const Segment& s : segments) {
    const std::int32_t first = model.vertexCount;
    model.appendVertex();
    model.appendVertex();
    model.setPosition(first, atPixel(width, height, s.x0, s.y0));
    model.setPosition(first + 1, atPixel(width, height, s.x1, s.y1));
    model.appendEdge(first, first + 1);
  }
}

// The true line through the centres of its end pixels, at each step along its longer axis,
// rounded half up on the other axis.
std::vector<std::pair<int, int>> trueLine(const Segment& s) {
  const int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  std::vector<std::pair<int, int>> pixels;
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
    pixels.emplace_back(static_cast<int>(std::floor(s.x0 + t * dx + 0.5)),
                        static_cast<int>(std::floor(s.y0 + t * dy + 0.5)));
  }
  return pixels;
}

void stampDot(Canvas& c, int x, int y, std::uint32_t colour = vertexColour) {
  for (int row = std::max(y - 2, 0); row <= std::min(y + 2, c.height - 1); ++row) {
    for (int column = std::max(x - 2, 0); column <= std::min(x + 2, c.width - 1); ++column) {
      c.pixels[static_cast<std::size_t>(row * c.width + column)] = colour;
    }
  }
}

}  // namespace

TEST(ViewRaster, AnEdgeIsTheTrueLineRoundedAndItsEndsAreDots) {
  // Long and short ones, the short ones as thin and as wide lines, in every direction.
  const Segment segments[] = {
      {10, 30, 50, 30}, {30, 5, 30, 55},  {5, 5, 55, 55},   {55, 10, 8, 20},  {20, 58, 26, 3},
      {40, 40, 40, 40}, {3, 50, 57, 47},  {50, 2, 47, 59},  {20, 20, 24, 24}, {20, 20, 16, 23},
      {20, 20, 25, 21}, {20, 20, 20, 15}, {20, 20, 23, 17}, {20, 20, 17, 24}, {20, 20, 21, 20},
      {20, 20, 25, 25}, {20, 20, 25, 15}, {20, 20, 26, 23}, {20, 20, 14, 20}, {20, 20, 15, 26}};
  for (const Segment& s : segments) {
    for (const bool newest : {false, true}) {
      HostModel model;
      addSegments(model, 60, 60, {s});
      Canvas drawn(60, 60), expected(60, 60);
      drawOne(drawn, {0, 0, 60, 60}, pixelView(60, 60), model, newest ? 0 : -1);
      const bool xMajor = std::abs(s.x1 - s.x0) >= std::abs(s.y1 - s.y0);
      for (const auto& [x, y] : trueLine(s)) {
        expected.pixels[static_cast<std::size_t>(y * 60 + x)] = newest ? newestColour : edgeColour;
        if (newest) {
          // The second pixel of a wide line is the next one across it.
          const int wx = xMajor ? x : x + 1, wy = xMajor ? y + 1 : y;
          expected.pixels[static_cast<std::size_t>(wy * 60 + wx)] = newestColour;
        }
      }
      stampDot(expected, s.x0, s.y0, newest ? newestVertexColour : vertexColour);
      stampDot(expected, s.x1, s.y1, newest ? newestVertexColour : vertexColour);
      EXPECT_EQ(drawn.pixels, expected.pixels) << "segment " << s.x0 << "," << s.y0 << " to "
                                               << s.x1 << "," << s.y1 << (newest ? ", newest" : "");
    }
  }
}

// The older model first, then the newest path on top of it, edges and dots in its own colours:
// in a dense model the older vertices' dots would otherwise hide it.
TEST(ViewRaster, TheNewestPathIsWideInItsOwnColoursAndOnTopOfTheOlderModel) {
  HostModel model;
  // Vertices 0-1 and 2-3 are older; 4-5, the newest path, crosses the edge 0-1 and the dot of 3.
  addSegments(model, 60, 60, {{5, 10, 40, 10}, {5, 30, 20, 30}, {20, 5, 20, 50}});
  Canvas c(60, 60);
  drawOne(c, {0, 0, 60, 60}, pixelView(60, 60), model, 4);
  EXPECT_EQ(c.at(30, 10), edgeColour);
  EXPECT_EQ(c.at(30, 11), 0u) << "an older edge is one pixel wide";
  EXPECT_EQ(c.at(5, 30), vertexColour);
  EXPECT_EQ(c.at(20, 40), newestColour);
  EXPECT_EQ(c.at(21, 40), newestColour) << "the newest path's edges are two pixels wide";
  EXPECT_EQ(c.at(22, 40), 0u);
  EXPECT_EQ(c.at(20, 10), newestColour) << "over the older edge";
  EXPECT_EQ(c.at(22, 10), edgeColour) << "beside it, the older edge";
  EXPECT_EQ(c.at(20, 30), newestColour) << "over the older vertex's dot";
  EXPECT_EQ(c.at(21, 31), newestColour);
  EXPECT_EQ(c.at(22, 31), vertexColour) << "beside it, the older dot";
  EXPECT_EQ(c.at(20, 50), newestVertexColour);
  EXPECT_EQ(c.at(22, 52), newestVertexColour);
  EXPECT_EQ(c.at(23, 50), 0u);
}

TEST(ViewRaster, AClippedDrawingHasExactlyTheWholeDrawingsPixelsInsideTheClip) {
  // Ends up to three frames away on every side, both widths, every direction.
  constexpr int w = 80, h = 60;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> column(-3 * w, 4 * w), row(-3 * h, 4 * h);
  std::vector<Segment> segments;
  for (int i = 0; i < 400; ++i)
    segments.push_back({column(random), row(random), column(random), row(random)});
  HostModel model;
  addSegments(model, w, h, segments);

  // The whole drawing: the same view, shifted into the middle of a canvas seven times as big.
  Canvas whole(7 * w, 7 * h), clipped(w, h);
  ViewProjection wholeView = pixelView(w, h);
  wholeView.frame.left = 3 * w;
  wholeView.frame.top = 3 * h;
  const std::int32_t newest = model.vertexCount / 2;
  drawOne(whole, {0, 0, 7 * w, 7 * h}, wholeView, model, newest);
  const PixelRect clip{9, 7, w - 20, h - 15};
  drawOne(clipped, clip, pixelView(w, h), model, newest);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= clip.left && x < clip.left + clip.width && y >= clip.top &&
                          y < clip.top + clip.height;
      ASSERT_EQ(clipped.at(x, y), inside ? whole.at(x + 3 * w, y + 3 * h) : 0u) << x << ", " << y;
    }
  }
}

TEST(ViewRaster, EdgesFromFarAwayCrossTheViewWhereTheirLinesDo) {
  constexpr int w = 60, h = 40;
  struct Case {
    ModelPosition from, to;
    double slope;  // rows per column, in pixels
    ModelPosition through;
    bool startsThere;  // the edge begins at `through`; otherwise it crosses the whole view
  };
  const Case cases[] = {
      {{-1000000000, 5, 0}, {1000000000, 5, 0}, 0.0, {0, 5, 0}, false},
      {{-900000000, -900000000, 0}, {900000000, 900000000, 0}, -1.0, {3, 3, 0}, false},
      {{-4, 2, 0}, {2000000000, 1000000002, 0}, -0.5, {-4, 2, 0}, true},
  };
  for (const Case& c : cases) {
    HostModel model;
    model.appendVertex();
    model.appendVertex();
    model.setPosition(0, c.from);
    model.setPosition(1, c.to);
    model.appendEdge(0, 1);
    Canvas canvas(w, h);
    const ViewProjection view = pixelView(w, h);
    drawOne(canvas, {0, 0, w, h}, view, model, -1);
    const PixelPoint through = view.toPixel(c.through);
    for (int x = 0; x < w; ++x) {
      const double trueRow = through.y + c.slope * (x - through.x);
      for (int y = 0; y < h; ++y) {
        if (canvas.at(x, y) != edgeColour) continue;
        EXPECT_LE(std::abs(y - trueRow), 1.0) << "column " << x << " row " << y;
      }
      const bool crosses = trueRow >= 0 && trueRow <= h - 1 && (!c.startsThere || x >= through.x);
      if (crosses) {
        const int row = static_cast<int>(std::floor(trueRow + 0.5));
        EXPECT_TRUE(canvas.at(x, row) == edgeColour || canvas.at(x, row) == vertexColour ||
                    (row > 0 && canvas.at(x, row - 1) == edgeColour) ||
                    (row + 1 < h && canvas.at(x, row + 1) == edgeColour))
            << "column " << x << " has no pixel of the edge";
      }
    }
  }
}

TEST(ViewRaster, DotsAreCutAtTheClipAndFarVerticesHaveNone) {
  HostModel model;
  for (int i = 0; i < 3; ++i) model.appendVertex();
  model.setPosition(0, atPixel(40, 40, 5, 20));  // its dot reaches two pixels left of the clip
  model.setPosition(1, atPixel(40, 40, 30, 30));
  model.setPosition(2, {2000000000, 0, 0});
  Canvas c(40, 40);
  drawOne(c, {4, 4, 32, 32}, pixelView(40, 40), model, -1);
  EXPECT_EQ(c.at(4, 20), vertexColour);
  EXPECT_EQ(c.at(7, 22), vertexColour);
  EXPECT_EQ(c.at(3, 20), 0u);
  EXPECT_EQ(c.at(28, 28), vertexColour);
  EXPECT_EQ(c.at(32, 32), vertexColour);
  int drawn = 0;
  for (std::uint32_t p : c.pixels) drawn += p != 0;
  EXPECT_EQ(drawn, 4 * 5 + 5 * 5);
}
