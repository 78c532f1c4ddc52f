// The three orthographic views of the host window: which model axes each one shows and the
// mapping between model units and pixels, shared by drawing and by placing the cursor.
#pragma once

#include <array>
#include <cstdint>

#include "host/reference/host_model.h"

enum class ViewKind { Top, Front, Side };

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
};

// Top looks down: right is +X, up the page is +Y. Front looks along +Y: right +X, up +Z.
// Side looks along -X: right +Y, up +Z.
struct ViewAxes {
  int horizontal;  // 0 X, 1 Y, 2 Z
  int vertical;
};
ViewAxes axesOf(ViewKind kind);

struct ViewProjection {
  ViewKind kind = ViewKind::Top;
  PixelRect frame;
  double scale = 1.0;  // pixels per model unit, the same in all three views
  double centerHorizontal = 0;
  double centerVertical = 0;

  PixelPoint toPixel(ModelPosition position) const;
  // The model position under a pixel: the view's two axes from the pixel, the third from `keep`.
  ModelPosition toModel(PixelPoint pixel, ModelPosition keep) const;
  bool contains(PixelPoint pixel) const;
};

// Fits the model's bounds and the cursor into the three frames with one scale, showing at
// least `minimumExtent` model units across, and leaving `margin` pixels free at every edge.
std::array<ViewProjection, 3> fitViews(const ModelBounds& bounds, ModelPosition cursor,
                                       const std::array<PixelRect, 3>& frames,
                                       double minimumExtent, int margin);
