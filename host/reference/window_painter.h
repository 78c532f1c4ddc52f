// Paints the reference host's window: the three views with their grid and the model, the 3D
// cursor in each, the information beside them and the status line.
//
// The views with their grid and the model are drawn into a bitmap of their own and kept there
// until the model, the views or the window's size change, so that moving the cursor costs a
// copy of that bitmap.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "host/reference/host_model.h"
#include "host/reference/view_projection.h"
#include "host/reference/view_raster.h"

// What one paint shows.
struct WindowPicture {
  const HostModel& model;
  const std::array<ViewProjection, 3>& views;
  const std::wstring& information;  // beside the views, above the side view
  const std::wstring& status;
};

class WindowPainter {
 public:
  WindowPainter();
  ~WindowPainter();
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  // The kept bitmap is drawn again at the next paint.
  void viewsChanged() { viewsCurrent_ = false; }
  void paint(HDC dc, const RECT& client, const WindowPicture& picture);

  static constexpr int statusHeight = 24;

 private:
  class Surface;
  void drawViews(HDC dc, std::uint32_t* pixels, const RECT& client, const WindowPicture& picture);
  void drawGrid(HDC dc, const ViewProjection& view, const RECT& inside, double spacingUnit) const;
  void drawCursor(HDC dc, const ViewProjection& view, ModelPosition cursor) const;
  void drawInformation(HDC dc, const RECT& area, const std::wstring& text) const;
  void drawStatus(HDC dc, const RECT& client, const std::wstring& text) const;

  HFONT font_ = nullptr;
  std::unique_ptr<Surface> viewsLayer_;  // views, grid and model, kept between paints
  std::unique_ptr<Surface> backBuffer_;
  bool viewsCurrent_ = false;
  ViewRaster raster_;
};
