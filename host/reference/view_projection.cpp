#include "host/reference/view_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double coordinate(ModelPosition p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

std::int32_t clampedRound(double value) {
  const double r = std::round(value);
  if (r <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

ViewAxes axesOf(ViewKind kind) {
  switch (kind) {
    case ViewKind::Top: return {0, 1};
    case ViewKind::Front: return {0, 2};
    case ViewKind::Side: return {1, 2};
  }
  return {0, 1};
}

PixelPoint ViewProjection::toPixel(ModelPosition position) const {
  const ViewAxes axes = axesOf(kind);
  const double h = (coordinate(position, axes.horizontal) - centerHorizontal) * scale;
  const double v = (coordinate(position, axes.vertical) - centerVertical) * scale;
  return {frame.left + frame.width / 2 + static_cast<int>(std::lround(h)),
          frame.top + frame.height / 2 - static_cast<int>(std::lround(v))};
}

ModelPosition ViewProjection::toModel(PixelPoint pixel, ModelPosition keep) const {
  const ViewAxes axes = axesOf(kind);
  const double h = centerHorizontal + (pixel.x - frame.left - frame.width / 2) / scale;
  const double v = centerVertical - (pixel.y - frame.top - frame.height / 2) / scale;
  std::array<std::int32_t, 3> p{keep.x, keep.y, keep.z};
  p[static_cast<std::size_t>(axes.horizontal)] = clampedRound(h);
  p[static_cast<std::size_t>(axes.vertical)] = clampedRound(v);
  return {p[0], p[1], p[2]};
}

bool ViewProjection::contains(PixelPoint pixel) const {
  return pixel.x >= frame.left && pixel.x < frame.left + frame.width && pixel.y >= frame.top &&
         pixel.y < frame.top + frame.height;
}

std::array<ViewProjection, 3> fitViews(const ModelBounds& bounds, ModelPosition cursor,
                                       const std::array<PixelRect, 3>& frames,
                                       double minimumExtent, int margin) {
  std::array<double, 3> low{static_cast<double>(cursor.x), static_cast<double>(cursor.y),
                            static_cast<double>(cursor.z)};
  std::array<double, 3> high = low;
  if (!bounds.empty) {
    for (int axis = 0; axis < 3; ++axis) {
      const auto i = static_cast<std::size_t>(axis);
      low[i] = std::min(low[i], coordinate(bounds.low, axis));
      high[i] = std::max(high[i], coordinate(bounds.high, axis));
    }
  }
  const std::array<ViewKind, 3> kinds{ViewKind::Top, ViewKind::Front, ViewKind::Side};
  double scale = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k < 3; ++k) {
    const ViewAxes axes = axesOf(kinds[k]);
    const auto h = static_cast<std::size_t>(axes.horizontal);
    const auto v = static_cast<std::size_t>(axes.vertical);
    const double usableWidth = std::max(1, frames[k].width - 2 * margin);
    const double usableHeight = std::max(1, frames[k].height - 2 * margin);
    scale = std::min(scale, usableWidth / std::max(minimumExtent, high[h] - low[h]));
    scale = std::min(scale, usableHeight / std::max(minimumExtent, high[v] - low[v]));
  }
  std::array<ViewProjection, 3> views;
  for (std::size_t k = 0; k < 3; ++k) {
    const ViewAxes axes = axesOf(kinds[k]);
    const auto h = static_cast<std::size_t>(axes.horizontal);
    const auto v = static_cast<std::size_t>(axes.vertical);
    views[k] = {kinds[k], frames[k], scale, (low[h] + high[h]) / 2, (low[v] + high[v]) / 2};
  }
  return views;
}
