#include "host/reference/view_raster.h"

#include <algorithm>
#include <bit>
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

  bool inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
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
  const int twoN = 2 * n, twoM = 2 * m;  // the ends are near the clip: no overflow
  const int bias = sb > 0 ? n : n - 1;
  int first = 0, last = n;
  const int a1 = a0 + sa * n, b1 = b0 + sb * m;
  const bool inside = std::min(a0, a1) >= aLow && std::max(a0, a1) <= aHigh &&
                      std::min(b0, b1) >= bFirst && std::max(b0, b1) <= bHigh;
  if (!inside) {
    // Steps whose major coordinate is inside, then those whose minor offset q lies in
    // [qLow, qHigh]. In 64 bits, which on 32-bit x86 is slow enough to keep to clipped lines.
    std::int64_t from = sa > 0 ? aLow - a0 : a0 - aHigh;
    std::int64_t to = sa > 0 ? aHigh - a0 : a0 - aLow;
    const std::int64_t qLow = sb > 0 ? bFirst - b0 : b0 - bHigh;
    const std::int64_t qHigh = sb > 0 ? bHigh - b0 : b0 - bFirst;
    if (qHigh < 0) return;
    if (m == 0) {
      if (qLow > 0) return;
    } else {
      if (qLow > 0) from = std::max(from, ceilDivide(std::int64_t{twoN} * qLow - bias, twoM));
      to = std::min(to, (std::int64_t{twoN} * (qHigh + 1) - bias - 1) / twoM);
    }
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, n);
    if (from > to) return;
    first = static_cast<int>(from);
    last = static_cast<int>(to);
  }

  int a = a0 + sa * first, b = b0;
  int remainder = bias;
  if (first > 0) {
    const std::int64_t start = std::int64_t{twoM} * first + bias;
    b += sb * static_cast<int>(start / twoN);
    remainder = static_cast<int>(start % twoN);
  }
  for (int i = first; i <= last; ++i) {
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

// The dots of the vertices whose bits are set in `dotted`, cut at the clip.
void stampDots(const Target& target, const std::vector<std::uint32_t>& dotted, int dottedLeft,
               int dottedTop, unsigned dottedWidth, std::uint32_t colour) {
  for (std::size_t word = 0; word < dotted.size(); ++word) {
    for (std::uint32_t bits = dotted[word]; bits != 0; bits &= bits - 1) {
      const auto bit =
          static_cast<unsigned>(word * 32 + static_cast<std::size_t>(std::countr_zero(bits)));
      const int x = static_cast<int>(bit % dottedWidth) + dottedLeft;
      const int y = static_cast<int>(bit / dottedWidth) + dottedTop;
      const int left = std::max(x - dotRadius, target.left),
                right = std::min(x + dotRadius + 1, target.right);
      const int top = std::max(y - dotRadius, target.top),
                bottom = std::min(y + dotRadius + 1, target.bottom);
      for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) target.put(px, py, colour);
      }
    }
  }
}

// What one draw works with: where it draws, which of a vertex's coordinates it shows, which
// vertices are the newest path's, and the reach of the bitmaps of the dots.
struct Frame {
  Target target;
  const ViewProjection& view;
  const HostModel& model;
  std::int32_t HostVertex::*horizontal;
  std::int32_t HostVertex::*vertical;
  std::int32_t newestFirstVertex;
  int dottedLeft, dottedTop;
  unsigned dottedWidth, dottedHeight;

  bool isNewest(std::int32_t vertex) const {
    return newestFirstVertex >= 0 && vertex >= newestFirstVertex;
  }
};

// Each vertex's pixel, and which pixels have a vertex: the dots go there after the edges, one
// per pixel however many vertices share it. Raw pointers and a mask of whole words keep the
// compiler from reloading anything inside the loop.
bool placeVertices(const Frame& f, std::vector<std::int32_t>& columnOf,
                   std::vector<std::int32_t>& rowOf, std::vector<std::uint32_t>& dottedOlder,
                   std::vector<std::uint32_t>& dottedNewest) {
  const auto count = static_cast<std::size_t>(std::max(f.model.vertexCount, 0));
  columnOf.resize(count);
  rowOf.resize(count);
  const std::size_t dottedWords = (std::size_t{f.dottedWidth} * f.dottedHeight + 31) / 32;
  dottedOlder.assign(dottedWords, 0);
  dottedNewest.assign(dottedWords, 0);
  std::int32_t* const columns = columnOf.data();
  std::int32_t* const rows = rowOf.data();
  const double nearLeft = f.target.left - nearMargin, nearRight = f.target.right + nearMargin;
  const double nearTop = f.target.top - nearMargin, nearBottom = f.target.bottom + nearMargin;
  const std::size_t firstNewest =
      f.newestFirstVertex >= 0 ? std::min(count, static_cast<std::size_t>(f.newestFirstVertex))
                               : count;
  for (std::size_t i = 0; i < count; ++i) {
    const HostVertex& vertex = f.model.vertexList[i];
    const double x = f.view.columnOf(vertex.*f.horizontal);
    const double y = f.view.rowOf(vertex.*f.vertical);
    if (!(x > nearLeft && x < nearRight && y > nearTop && y < nearBottom)) {
      columns[i] = farAway;
      continue;
    }
    const int column = nearestPixelWithinLimit(x), row = nearestPixelWithinLimit(y);
    columns[i] = column;
    rows[i] = row;
    const auto dx = static_cast<unsigned>(column - f.dottedLeft),
               dy = static_cast<unsigned>(row - f.dottedTop);
    if (dx < f.dottedWidth && dy < f.dottedHeight) {
      const unsigned bit = dy * f.dottedWidth + dx;
      std::uint32_t* const dotted = i < firstNewest ? dottedOlder.data() : dottedNewest.data();
      dotted[bit / 32] |= 1u << (bit % 32);
    }
  }
  return firstNewest < count;
}

// The edges of the older model, or of the newest path, each walked over its part inside the
// target only.
void drawEdges(const Frame& f, const std::int32_t* columns, const std::int32_t* rows, bool newest,
               std::uint32_t colour) {
  const Target& target = f.target;
  for (const ModelEdge& edge : f.model.edges()) {
    if (f.isNewest(edge.first) != newest) continue;
    const auto a = static_cast<std::size_t>(edge.first), b = static_cast<std::size_t>(edge.second);
    int x0 = columns[a], y0 = rows[a], x1 = columns[b], y1 = rows[b];
    // Every pixel of a line this short, a wide line's second pixels included, is at most two
    // pixels from one of its ends, under the dots drawn there afterwards: drawing it would
    // change nothing. In a dense view that is most edges. A newest edge to an older vertex
    // lies over that vertex's dot, which is drawn before it.
    const bool endsDottedAfter = !newest || f.isNewest(edge.second);
    if (x0 == farAway || x1 == farAway) {
      const HostVertex& p = f.model.vertexList[a];
      const HostVertex& q = f.model.vertexList[b];
      FractionalPoint from{f.view.columnOf(p.*f.horizontal), f.view.rowOf(p.*f.vertical)};
      FractionalPoint to{f.view.columnOf(q.*f.horizontal), f.view.rowOf(q.*f.vertical)};
      // A pixel covers half a pixel either side of its centre.
      if (!clipSegment(from, to, target.left - 1.0, target.top - 1.0, target.right,
                       target.bottom)) {
        continue;
      }
      x0 = nearestPixel(from.x);
      y0 = nearestPixel(from.y);
      x1 = nearestPixel(to.x);
      y1 = nearestPixel(to.y);
    } else if (endsDottedAfter && std::abs(x1 - x0) <= (newest ? 4 : 5) &&
               std::abs(y1 - y0) <= (newest ? 4 : 5) && target.inside(x0, y0) &&
               target.inside(x1, y1)) {
      continue;
    } else if ((x0 < target.left && x1 < target.left) ||
               (x0 >= target.right && x1 >= target.right) || (y0 < target.top && y1 < target.top) ||
               (y0 >= target.bottom && y1 >= target.bottom)) {
      continue;  // both ends beyond the same side
    }
    drawLine(target, x0, y0, x1, y1, colour, newest);
  }
}

}  // namespace

void ViewRaster::draw(const PixelCanvas& canvas, const PixelRect& clip, const ViewProjection& view,
                      const HostModel& model, std::int32_t newestFirstVertex,
                      const ModelStyle& style) {
  if (clip.width <= 0 || clip.height <= 0) return;
  const ViewAxes axes = axesOf(view.kind);
  constexpr std::int32_t HostVertex::*positions[3] = {
      &HostVertex::positionX, &HostVertex::positionY, &HostVertex::positionZ};
  const Frame frame{{canvas.pixels, canvas.width, clip.left, clip.top, clip.left + clip.width,
                     clip.top + clip.height},
                    view,
                    model,
                    positions[axes.horizontal],
                    positions[axes.vertical],
                    newestFirstVertex,
                    clip.left - dotRadius,
                    clip.top - dotRadius,
                    static_cast<unsigned>(clip.width + 2 * dotRadius),
                    static_cast<unsigned>(clip.height + 2 * dotRadius)};
  const bool hasNewest = placeVertices(frame, columns_, rows_, dotted_, newestDotted_);
  drawEdges(frame, columns_.data(), rows_.data(), false, style.edge);
  stampDots(frame.target, dotted_, frame.dottedLeft, frame.dottedTop, frame.dottedWidth,
            style.vertex);
  if (!hasNewest) return;
  drawEdges(frame, columns_.data(), rows_.data(), true, style.newestEdge);
  stampDots(frame.target, newestDotted_, frame.dottedLeft, frame.dottedTop, frame.dottedWidth,
            style.newestVertex);
}
