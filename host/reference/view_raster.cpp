#include "host/reference/view_raster.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// A vertex farther than this from the clip rectangle keeps no pixel of its own: its edges are
// clipped in floating point first. Nearer ones keep integer pixels small enough that every
// product below fits in 64 bits with room to spare.
constexpr int nearMargin = 1 << 14;
constexpr std::int32_t farAway = std::numeric_limits<std::int32_t>::min();
constexpr int dotRadius = 2;

struct Target {
  std::uint32_t* pixels;
  int stride;
  int left, top, right, bottom;  // the clip rectangle, right and bottom exclusive

  void put(int x, int y, std::uint32_t colour) const {
    pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = colour;
  }
};

// For a numerator of at least 0.
std::int64_t ceilDivide(std::int64_t numerator, std::int64_t denominator) {
  return (numerator + denominator - 1) / denominator;
}

// The line's pixels are, for each step i = 0..n along the major axis, the true line's minor
// coordinate b0 + sb * i m / n rounded half up, as every other pixel is: that is
// b0 + sb * floor((2 i m + bias) / 2n), with a bias of n going up and n - 1 going down. Only the
// steps whose pixel lies inside the clip rectangle are walked, so a clipped line has exactly the
// pixels the whole line has there. A wide line also takes the pixel after each one on the
// minor axis.
void drawLine(const Target& t, int x0, int y0, int x1, int y1, std::uint32_t colour, bool wide) {
  const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
  const int a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  const int n = std::abs(xMajor ? x1 - x0 : y1 - y0);
  const int m = std::abs(xMajor ? y1 - y0 : x1 - x0);
  const int sa = (xMajor ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
  const int sb = (xMajor ? y1 - y0 : x1 - x0) < 0 ? -1 : 1;
  const int aLow = xMajor ? t.left : t.top, aHigh = (xMajor ? t.right : t.bottom) - 1;
  const int bLow = xMajor ? t.top : t.left, bHigh = (xMajor ? t.bottom : t.right) - 1;
  // A wide line's second pixel can be inside while the first is just outside.
  const int bFirst = wide ? bLow - 1 : bLow;
  const auto put = [&](int a, int b) {
    if (xMajor) {
      t.put(a, b, colour);
    } else {
      t.put(b, a, colour);
    }
  };
  const auto plot = [&](int a, int b) {
    if (b >= bLow) put(a, b);
    if (wide && b + 1 <= bHigh) put(a, b + 1);
  };
  if (n == 0) {
    if (a0 >= aLow && a0 <= aHigh && b0 >= bFirst && b0 <= bHigh) plot(a0, b0);
    return;
  }
  // Steps whose major coordinate is inside.
  std::int64_t first = sa > 0 ? aLow - a0 : a0 - aHigh;
  std::int64_t last = sa > 0 ? aHigh - a0 : a0 - aLow;
  // Steps whose minor offset q lies in [qLow, qHigh].
  const std::int64_t qLow = sb > 0 ? bFirst - b0 : b0 - bHigh;
  const std::int64_t qHigh = sb > 0 ? bHigh - b0 : b0 - bFirst;
  if (qHigh < 0) return;
  const std::int64_t twoN = 2 * static_cast<std::int64_t>(n), twoM = 2 * static_cast<std::int64_t>(m);
  const std::int64_t bias = sb > 0 ? n : n - 1;
  if (m == 0) {
    if (qLow > 0) return;
  } else {
    if (qLow > 0) first = std::max(first, ceilDivide(twoN * qLow - bias, twoM));
    last = std::min(last, (twoN * (qHigh + 1) - bias - 1) / twoM);
  }
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, n);
  if (first > last) return;

  const std::int64_t start = twoM * first + bias;
  int a = a0 + sa * static_cast<int>(first);
  int b = b0 + sb * static_cast<int>(start / twoN);
  std::int64_t remainder = start % twoN;
  for (std::int64_t i = first; i <= last; ++i) {
    plot(a, b);
    a += sa;
    remainder += twoM;
    if (remainder >= twoN) {
      remainder -= twoN;
      b += sb;
    }
  }
}

struct FractionalPoint {
  double x, y;
};

// Liang-Barsky: shortens the segment to its part inside the box; false when nothing is inside.
bool clipSegment(FractionalPoint& p, FractionalPoint& q, double left, double top, double right,
                 double bottom) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  double enter = 0, leave = 1;
  const auto edge = [&](double direction, double distance) {
    // The segment is inside where direction * t <= distance.
    if (direction == 0) return distance >= 0;
    const double t = distance / direction;
    if (direction < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    return enter <= leave;
  };
  if (!edge(-dx, p.x - left) || !edge(dx, right - p.x) || !edge(-dy, p.y - top) ||
      !edge(dy, bottom - p.y)) {
    return false;
  }
  const FractionalPoint from = p;
  p = {from.x + enter * dx, from.y + enter * dy};
  q = {from.x + leave * dx, from.y + leave * dy};
  return true;
}

}  // namespace

void ViewRaster::draw(const PixelCanvas& canvas, const PixelRect& clip, const ViewProjection& view,
                      const HostModel& model, std::int32_t newestFirstVertex, const ModelStyle& style) {
  if (clip.width <= 0 || clip.height <= 0) return;
  const Target target{canvas.pixels, canvas.width, clip.left, clip.top,
                      clip.left + clip.width, clip.top + clip.height};
  const ViewAxes axes = axesOf(view.kind);
  constexpr std::int32_t HostVertex::*positions[3] = {&HostVertex::positionX, &HostVertex::positionY,
                                                       &HostVertex::positionZ};
  const auto horizontal = positions[axes.horizontal];
  const auto vertical = positions[axes.vertical];

  const auto count = static_cast<std::size_t>(std::max(model.vertexCount, 0));
  columns_.resize(count);
  rows_.resize(count);
  const double nearLeft = target.left - nearMargin, nearRight = target.right + nearMargin;
  const double nearTop = target.top - nearMargin, nearBottom = target.bottom + nearMargin;
  for (std::size_t i = 0; i < count; ++i) {
    const HostVertex& vertex = model.vertexList[i];
    const double x = view.columnOf(vertex.*horizontal);
    const double y = view.rowOf(vertex.*vertical);
    if (x > nearLeft && x < nearRight && y > nearTop && y < nearBottom) {
      columns_[i] = nearestPixel(x);
      rows_[i] = nearestPixel(y);
    } else {
      columns_[i] = farAway;
    }
  }

  for (const ModelEdge& edge : model.edges()) {
    const auto a = static_cast<std::size_t>(edge.first), b = static_cast<std::size_t>(edge.second);
    const bool newest = newestFirstVertex >= 0 && edge.first >= newestFirstVertex;
    const std::uint32_t colour = newest ? style.newestEdge : style.edge;
    int x0 = columns_[a], y0 = rows_[a], x1 = columns_[b], y1 = rows_[b];
    if (x0 == farAway || x1 == farAway) {
      const HostVertex& p = model.vertexList[a];
      const HostVertex& q = model.vertexList[b];
      FractionalPoint from{view.columnOf(p.*horizontal), view.rowOf(p.*vertical)};
      FractionalPoint to{view.columnOf(q.*horizontal), view.rowOf(q.*vertical)};
      // A pixel covers half a pixel either side of its centre.
      if (!clipSegment(from, to, target.left - 1.0, target.top - 1.0, target.right,
                       target.bottom)) {
        continue;
      }
      x0 = nearestPixel(from.x);
      y0 = nearestPixel(from.y);
      x1 = nearestPixel(to.x);
      y1 = nearestPixel(to.y);
    } else if ((x0 < target.left && x1 < target.left) || (x0 >= target.right && x1 >= target.right) ||
               (y0 < target.top && y1 < target.top) || (y0 >= target.bottom && y1 >= target.bottom)) {
      continue;  // both ends beyond the same side
    }
    drawLine(target, x0, y0, x1, y1, colour, newest);
  }

  // A vertex's dot is skipped when a dot with the same centre is already drawn: all dots have
  // one colour, so drawing it again would change nothing.
  const int dottedLeft = target.left - dotRadius, dottedTop = target.top - dotRadius;
  const int dottedWidth = clip.width + 2 * dotRadius, dottedHeight = clip.height + 2 * dotRadius;
  dotted_.assign(static_cast<std::size_t>(dottedWidth) * static_cast<std::size_t>(dottedHeight), 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (columns_[i] == farAway) continue;
    const int x = columns_[i] - dottedLeft, y = rows_[i] - dottedTop;
    if (x < 0 || x >= dottedWidth || y < 0 || y >= dottedHeight) continue;
    std::uint8_t& done = dotted_[static_cast<std::size_t>(y) * static_cast<std::size_t>(dottedWidth) +
                                 static_cast<std::size_t>(x)];
    if (done != 0) continue;
    done = 1;
    const int left = std::max(columns_[i] - dotRadius, target.left);
    const int right = std::min(columns_[i] + dotRadius + 1, target.right);
    const int top = std::max(rows_[i] - dotRadius, target.top);
    const int bottom = std::min(rows_[i] + dotRadius + 1, target.bottom);
    for (int row = top; row < bottom; ++row) {
      for (int column = left; column < right; ++column) target.put(column, row, style.vertex);
    }
  }
}
