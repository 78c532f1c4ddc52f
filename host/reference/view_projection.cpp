/*
 * Converts between model positions and pixels for the three views, and derives new cameras for
 * fitting, zooming and panning. axesOf gives each view its two model axes. viewsOf copies the
 * shared scale and the two matching centre coordinates into each ViewProjection. The camera
 * functions work back from those projections and clamp scale and centre to the limits declared in
 * the header.
 */
#include "host/reference/view_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double coordinate(ModelPosition p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

std::int32_t clampedRound(double value) {
  const double r = std::round(value);
  // The test !(r > min) also sends NaN to the lowest value; values at or above max are clamped,
  // since casting an out-of-range double is undefined.
  if (!(r > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

double clampedScale(double scale) {
  // NaN goes to the smallest scale, the zoomed-out end.
  return std::isnan(scale) ? smallestScale : std::clamp(scale, smallestScale, largestScale);
}

double clampedCenter(double center) {
  return std::isnan(center) ? 0.0 : std::clamp(center, -farthestCenter, farthestCenter);
}

}  // namespace

ViewAxes axesOf(ViewKind kind) {
  switch (kind) {
    case ViewKind::Top: return {0, 1};
    case ViewKind::Front: return {0, 2};
    case ViewKind::Side: return {1, 2};
  }
  // Only reached for a value outside the three kinds; it falls back to Top's axes.
  return {0, 1};
}

PixelPoint ViewProjection::toPixel(ModelPosition position) const {
  const ViewAxes axes = axesOf(kind);
  return {nearestPixel(columnOf(coordinate(position, axes.horizontal))),
          nearestPixel(rowOf(coordinate(position, axes.vertical)))};
}

ModelPosition ViewProjection::toModel(PixelPoint pixel, ModelPosition keep) const {
  const ViewAxes axes = axesOf(kind);
  // The axis the view does not show keeps its coordinate from keep: for example, in the Front view
  // (X, Z) the Y of keep survives.
  std::array<std::int32_t, 3> p{keep.x, keep.y, keep.z};
  p[static_cast<std::size_t>(axes.horizontal)] = clampedRound(horizontalAt(pixel.x));
  p[static_cast<std::size_t>(axes.vertical)] = clampedRound(verticalAt(pixel.y));
  return {p[0], p[1], p[2]};
}

bool ViewProjection::contains(PixelPoint pixel) const {
  return pixel.x >= frame.left && pixel.x < frame.left + frame.width && pixel.y >= frame.top &&
         pixel.y < frame.top + frame.height;
}

std::array<ViewProjection, 3> viewsOf(const ViewCamera& camera,
                                      const std::array<PixelRect, 3>& frames) {
  std::array<ViewProjection, 3> views;
  for (std::size_t k = 0; k < 3; ++k) {
    const ViewAxes axes = axesOf(viewKinds[k]);
    views[k] = {viewKinds[k], frames[k], camera.scale,
                camera.center[static_cast<std::size_t>(axes.horizontal)],
                camera.center[static_cast<std::size_t>(axes.vertical)]};
  }
  return views;
}

ViewCamera fitCamera(const ModelBounds& bounds, ModelPosition cursor,
                     const std::array<PixelRect, 3>& frames, double minimumExtent, int margin) {
  // The box starts at the cursor, so the cursor is always in view, even when the model is empty.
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
  double scale = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k < 3; ++k) {
    const ViewAxes axes = axesOf(viewKinds[k]);
    const auto h = static_cast<std::size_t>(axes.horizontal);
    const auto v = static_cast<std::size_t>(axes.vertical);
    // Example: a 200-pixel frame with margin 10 leaves 180. A frame narrower than twice the margin
    // still counts as 1 pixel, so the scale stays positive.
    const double usableWidth = std::max(1, frames[k].width - 2 * margin);
    const double usableHeight = std::max(1, frames[k].height - 2 * margin);
    // minimumExtent stops a flat or one-point model from dividing by zero; with extent 0 and
    // minimum 10, 180 pixels give a scale of 18. The smallest ratio over all six extents wins, so
    // the box fits every frame.
    scale = std::min(scale, usableWidth / std::max(minimumExtent, high[h] - low[h]));
    scale = std::min(scale, usableHeight / std::max(minimumExtent, high[v] - low[v]));
  }
  ViewCamera camera;
  camera.scale = clampedScale(scale);
  for (std::size_t i = 0; i < 3; ++i) camera.center[i] = (low[i] + high[i]) / 2;
  return camera;
}

ViewCamera zoomedAbout(const ViewCamera& camera, const ViewProjection& view, PixelPoint pixel,
                       double factor) {
  // The point under the pixel is read at the old scale, and the centre is then solved so that the
  // point maps to the same pixel at the new scale. Example: a pixel 20 columns right of the middle
  // over point 100 at new scale 2 gives centre 100 - 20/2 = 90.
  const double horizontal = view.horizontalAt(pixel.x);
  const double vertical = view.verticalAt(pixel.y);
  ViewCamera zoomed = camera;
  zoomed.scale = clampedScale(camera.scale * factor);
  const ViewAxes axes = axesOf(view.kind);
  zoomed.center[static_cast<std::size_t>(axes.horizontal)] =
      clampedCenter(horizontal - (pixel.x - view.middleX()) / zoomed.scale);
  zoomed.center[static_cast<std::size_t>(axes.vertical)] =
      clampedCenter(vertical + (pixel.y - view.middleY()) / zoomed.scale);
  return zoomed;
}

ViewCamera pannedBy(const ViewCamera& camera, const ViewProjection& view, int dx, int dy) {
  ViewCamera panned = camera;
  const ViewAxes axes = axesOf(view.kind);
  auto& horizontal = panned.center[static_cast<std::size_t>(axes.horizontal)];
  auto& vertical = panned.center[static_cast<std::size_t>(axes.vertical)];
  // Dragging right by dx moves the centre left by dx/scale model units, so scale 0.5 and dx 10
  // move it 20 units. Only this view's two centre coordinates change, and views sharing an axis
  // follow.
  horizontal = clampedCenter(horizontal - dx / camera.scale);
  vertical = clampedCenter(vertical + dy / camera.scale);
  return panned;
}
