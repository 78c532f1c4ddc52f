// Draws the model's edges and vertices for one view straight into 32-bit pixels, so that a view
// of a million vertices costs milliseconds rather than a million calls into the graphics system.
// The cost grows with the vertex count and with the pixels drawn: an edge is walked only over
// its part inside the clip rectangle, an edge that its ends' dots will cover is not drawn at
// all, and vertices sharing a pixel share one dot.
#pragma once

#include <cstdint>
#include <vector>

#include "host/reference/host_model.h"
#include "host/reference/view_projection.h"

// Pixels as a 32-bit top-down bitmap holds them: 0x00RRGGBB, row y at `pixels + y * width`.
struct PixelCanvas {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

constexpr std::uint32_t rgbPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
}

struct ModelStyle {
  std::uint32_t edge;
  std::uint32_t newestEdge;  // drawn two pixels wide
  std::uint32_t vertex;      // a square dot of five by five pixels
  std::uint32_t newestVertex;
};

class ViewRaster {
 public:
  // The older model first, its edges in their order and its vertices on top of them; then the
  // newest path, edges and vertices, on top of everything, so that it stays in sight in a dense
  // model. `clip` must lie inside the canvas. The vertices from `newestFirstVertex` on (when
  // that is not negative) and the edges whose first vertex is one of them are the newest path.
  void draw(const PixelCanvas& canvas, const PixelRect& clip, const ViewProjection& view,
            const HostModel& model, std::int32_t newestFirstVertex, const ModelStyle& style);

 private:
  // Scratch kept from call to call, so that drawing allocates nothing once it has grown.
  std::vector<std::int32_t> columns_;  // each vertex's pixel, or a marker for one far away
  std::vector<std::int32_t> rows_;
  // A bit per pixel with a vertex, over the clip widened by a dot's reach: the older model's,
  // and the newest path's.
  std::vector<std::uint32_t> dotted_;
  std::vector<std::uint32_t> newestDotted_;
};
