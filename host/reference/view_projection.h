// The three orthographic views of the host window: which model axes each one shows and the
// mapping between model units and pixels, shared by drawing, by placing the cursor, and by
// zooming, panning and fitting.
#pragma once

#include <array>
#include <cstdint>

#include "host/reference/host_model.h"

enum class ViewKind { Top, Front, Side };
constexpr std::array<ViewKind, 3> viewKinds{ViewKind::Top, ViewKind::Front, ViewKind::Side};

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Top looks down: right is +X, up the page is +Y. Front looks along +Y: right +X, up +Z.
// Side looks along -X: right +Y, up +Z.
struct ViewAxes {
  int horizontal;  // 0 X, 1 Y, 2 Z
  int vertical;
};
ViewAxes axesOf(ViewKind kind);

// What the three views look at. They share one scale and one centre, so the top view's columns
// line up with the front view's (both X) and the side view's rows with the front view's (both
// Z), as on a drawing board; each view shows two of the centre's coordinates.
struct ViewCamera {
  double scale = 1.0;  // pixels per model unit
  std::array<double, 3> center{};
  bool operator==(const ViewCamera&) const = default;
};

// How far zoom goes: out until the whole 32-bit range is some 40 pixels, in until one model unit
// is a thousand pixels. Panning stops far enough out that zooming about any pixel of a frame
// never meets the limit.
constexpr double smallestScale = 1e-8;
constexpr double largestScale = 1e3;
constexpr double farthestCenter = 1099511627776.0;  // 2^40

// A fractional pixel coordinate rounded half up, the one rounding used wherever a model point
// becomes a pixel; clamped to +-2^30 so that far-off points stay representable.
constexpr double pixelLimit = 1073741824.0;  // 2^30

// The same, for a coordinate known to lie within +-2^30: truncation of a positive number is its
// floor, and much cheaper than std::floor.
inline int nearestPixelWithinLimit(double coordinate) {
  return static_cast<int>(coordinate + (pixelLimit + 0.5)) - (1 << 30);
}

inline int nearestPixel(double coordinate) {
  if (!(coordinate > -pixelLimit)) return -(1 << 30);  // NaN too
  if (coordinate >= pixelLimit - 1) return (1 << 30) - 1;
  return nearestPixelWithinLimit(coordinate);
}

struct ViewProjection {
  ViewKind kind = ViewKind::Top;
  PixelRect frame;
  double scale = 1.0;  // pixels per model unit, the same in all three views
  double centerHorizontal = 0;
  double centerVertical = 0;

  // The centre lies on the frame's middle pixel.
  int middleX() const { return frame.left + frame.width / 2; }
  int middleY() const { return frame.top + frame.height / 2; }
  // Fractional pixel coordinates of a point on the view's plane, and back.
  double columnOf(double horizontal) const {
    return middleX() + (horizontal - centerHorizontal) * scale;
  }
  double rowOf(double vertical) const { return middleY() - (vertical - centerVertical) * scale; }
  double horizontalAt(double column) const {
    return centerHorizontal + (column - middleX()) / scale;
  }
  double verticalAt(double row) const { return centerVertical - (row - middleY()) / scale; }

  PixelPoint toPixel(ModelPosition position) const;
  // The model position under a pixel: the view's two axes from the pixel, the third from `keep`.
  ModelPosition toModel(PixelPoint pixel, ModelPosition keep) const;
  bool contains(PixelPoint pixel) const;
};

std::array<ViewProjection, 3> viewsOf(const ViewCamera& camera,
                                      const std::array<PixelRect, 3>& frames);

// The camera that fits the model's bounds and the cursor into the three frames with one scale,
// showing at least `minimumExtent` model units across, and leaving `margin` pixels free at
// every edge.
ViewCamera fitCamera(const ModelBounds& bounds, ModelPosition cursor,
                     const std::array<PixelRect, 3>& frames, double minimumExtent, int margin);

// The scale times `factor`, with the model point under `pixel` of `view` still under it.
ViewCamera zoomedAbout(const ViewCamera& camera, const ViewProjection& view, PixelPoint pixel,
                       double factor);

// The picture of `view` moved by (dx, dy) pixels: the model point that was under a pixel is then
// under the pixel that much further right and down. The other views follow along the shared axis.
ViewCamera pannedBy(const ViewCamera& camera, const ViewProjection& view, int dx, int dy);
