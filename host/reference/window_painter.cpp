/*
 * Paints the window in two layers. The first is a kept bitmap holding each view's frame, grid,
 * model and title, redrawn only when viewsCurrent_ is false or the client size changes. The second
 * is a back buffer that every paint fills by copying that bitmap, drawing the cursors, the
 * information and the status line over it, and copying the result to the window. Surface pairs a
 * top-down DIB section with its own device context, so GDI and ViewRaster draw into the same
 * pixels; GdiFlush separates their turns.
 */
#include "host/reference/window_painter.h"

#include <cmath>
#include <cwchar>
#include <new>

namespace {

constexpr int frameBorder = 4;  // the white frame's sunken edge, inside the view's rectangle
// In ModelStyle's order, which is edge, newest edge, vertex, newest vertex; the newest path's
// edges and dots share one colour.
constexpr ModelStyle modelStyle{rgbPixel(40, 70, 160), rgbPixel(0, 120, 60), rgbPixel(20, 20, 20),
                                rgbPixel(0, 120, 60)};
// Indexed by the view's position k in picture.views, so the views must come in this order.
const std::array<const wchar_t*, 3> viewTitles{L"Top (X right, Y up)", L"Front (X right, Z up)",
                                               L"Side (Y right, Z up)"};

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The grid shows the reference length, the unit the dialog's ratios multiply, or a power of ten
// of it, whichever leaves 12 to 120 pixels between lines.
double gridSpacing(double referenceLength, double scale) {
  // A reference length that is not positive or not finite falls back to 1. Example: reference 1 at
  // 3 pixels per unit gives 3 < 12, so the spacing becomes 10, which is 30 pixels apart and within
  // 12 to 120.
  double spacing = referenceLength > 0 && std::isfinite(referenceLength) ? referenceLength : 1.0;
  while (spacing * scale < 12) spacing *= 10;
  while (spacing * scale > 120) spacing /= 10;
  return spacing;
}

// drawViews draws the frame 2 pixels in and its sunken edge takes 2 more, so the grid and the
// model start 4 pixels in and never cover the edge.
RECT insideOf(const PixelRect& frame) {
  return {frame.left + frameBorder, frame.top + frameBorder, frame.left + frame.width - frameBorder,
          frame.top + frame.height - frameBorder};
}

}  // namespace

// A 32-bit top-down bitmap with a device context: GDI draws into it, and so does the raster,
// straight into its pixels.
class WindowPainter::Surface {
 public:
  // A negative height makes the DIB top-down. Either creation can fail; previous_ is set only when
  // both succeed, and usable() needs it and the pixel pointer.
  Surface(HDC like, int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(like);
    bitmap_ = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (dc_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(dc_, bitmap_);
  }
  // The original bitmap is put back before the DIB section is deleted, since GDI does not delete a
  // bitmap that is still selected into a device context.
  ~Surface() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool usable() const { return previous_ != nullptr && bits_ != nullptr; }
  // An unusable surface never fits, so paint replaces it and tries again on the next paint.
  bool fits(int width, int height) const {
    return usable() && width == width_ && height == height_;
  }
  HDC dc() const { return dc_; }
  std::uint32_t* pixels() const { return static_cast<std::uint32_t*>(bits_); }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

WindowPainter::WindowPainter()
    : font_(CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Tahoma")) {}

WindowPainter::~WindowPainter() {
  if (font_ != nullptr) DeleteObject(font_);
}

void WindowPainter::paint(HDC dc, const RECT& client, const WindowPicture& picture) {
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  // Both surfaces are replaced together, and the kept layer is marked stale because the new bitmap
  // is blank.
  if (!viewsLayer_ || !viewsLayer_->fits(width, height)) {
    viewsLayer_ = std::make_unique<Surface>(dc, width, height);
    backBuffer_ = std::make_unique<Surface>(dc, width, height);
    viewsCurrent_ = false;
  }
  // When either surface could not be created, this paint draws nothing.
  if (!viewsLayer_->usable() || !backBuffer_->usable()) return;
  if (!viewsCurrent_) {
    drawViews(viewsLayer_->dc(), viewsLayer_->pixels(), client, picture);
    viewsCurrent_ = true;
  }
  HDC back = backBuffer_->dc();
  // The cursors and texts go on a copy, so the kept layer stays free of them and moving the cursor
  // costs this copy plus a few GDI calls.
  BitBlt(back, 0, 0, width, height, viewsLayer_->dc(), 0, 0, SRCCOPY);
  HGDIOBJ previousFont = SelectObject(back, font_);
  SetBkMode(back, TRANSPARENT);
  for (const ViewProjection& view : picture.views) drawCursor(back, view, picture.model.cursor());
  // The information fills the right half of the window above the second view's frame.
  drawInformation(back, {client.right / 2, 0, client.right, picture.views[1].frame.top},
                  picture.information);
  drawStatus(back, client, picture.status);
  SelectObject(back, previousFont);
  // The window receives the finished picture in one copy, so half-drawn states never show.
  BitBlt(dc, 0, 0, width, height, back, 0, 0, SRCCOPY);
}

void WindowPainter::drawViews(HDC dc, std::uint32_t* pixels, const RECT& client,
                              const WindowPicture& picture) {
  // The whole client area is filled, status strip included; paint draws the status line over it
  // later.
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ previousFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(60, 60, 60));
  const HostModel& model = picture.model;
  for (std::size_t k = 0; k < picture.views.size(); ++k) {
    const ViewProjection& view = picture.views[k];
    const PixelRect& f = view.frame;
    // The white frame sits 2 pixels inside the view's rectangle.
    RECT frame{f.left + 2, f.top + 2, f.left + f.width - 2, f.top + f.height - 2};
    FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    const RECT inside = insideOf(f);
    // A view too small for an inside area keeps its frame but gets no grid, model or title.
    if (inside.right <= inside.left || inside.bottom <= inside.top) continue;
    drawGrid(dc, view, inside, model.referenceLength);
    // GDI may still hold queued drawing; it has to reach the pixels before the raster writes, or
    // the grid could land on top of the model.
    GdiFlush();  // the raster writes to the same pixels GDI has just drawn
    try {
      // The canvas is the whole client-sized bitmap, its width serving as the row stride, and the
      // clip is the view's inside, so the model stays within its frame.
      raster_.draw(
          {pixels, client.right, client.bottom},
          {inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top}, view,
          model, model.newestAppendStart(), modelStyle);
    } catch (const std::bad_alloc&) {
      // Without memory for its scratch, the view shows its grid alone.
    }
    // The title is drawn after the model, so it lies on top.
    TextOutW(dc, frame.left + 6, frame.top + 4, viewTitles[k],
             static_cast<int>(std::wcslen(viewTitles[k])));
  }
  SelectObject(dc, previousFont);
}

void WindowPainter::drawGrid(HDC dc, const ViewProjection& view, const RECT& inside,
                             double spacingUnit) const {
  // RestoreDC removes the clip and deselects the pens, so the pens can be deleted after it.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(232, 232, 240));
  HPEN axisPen = CreatePen(PS_SOLID, 1, RGB(170, 170, 190));
  const double spacing = gridSpacing(spacingUnit, view.scale);
  // Whole multiples of the spacing, counted rather than summed, so far from the origin no line
  // gets lost to rounding.
  const double left = view.horizontalAt(inside.left), right = view.horizontalAt(inside.right);
  // Example: spacing 10 and a left edge at -23 start at k = -2, the line at -20. The k == 0 line
  // is the axis and takes the darker pen.
  for (double k = std::ceil(left / spacing); k * spacing <= right; k += 1) {
    SelectObject(dc, k == 0 ? axisPen : gridPen);
    const int x = nearestPixel(view.columnOf(k * spacing));
    line(dc, x, inside.top, x, inside.bottom);
  }
  // The lower bound is read at the bottom edge, because the loop counts up from it to the value at
  // the top.
  const double bottom = view.verticalAt(inside.bottom), top = view.verticalAt(inside.top);
  for (double k = std::ceil(bottom / spacing); k * spacing <= top; k += 1) {
    SelectObject(dc, k == 0 ? axisPen : gridPen);
    const int y = nearestPixel(view.rowOf(k * spacing));
    line(dc, inside.left, y, inside.right, y);
  }
  RestoreDC(dc, saved);
  DeleteObject(gridPen);
  DeleteObject(axisPen);
}

// The 3D cursor: a red cross with a ring, where the next path starts.
void WindowPainter::drawCursor(HDC dc, const ViewProjection& view, ModelPosition cursor) const {
  // The cursor is clipped to each view's inside, so a cursor outside one view still shows in the
  // others.
  const RECT inside = insideOf(view.frame);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  HPEN cursorPen = CreatePen(PS_SOLID, 2, RGB(210, 30, 30));
  SelectObject(dc, cursorPen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  const PixelPoint c = view.toPixel(cursor);
  // LineTo leaves out its end point and Ellipse's right and bottom are exclusive, hence the extra
  // pixel: a ring 15 pixels across and arms reaching 12 pixels on each side of the centre.
  Ellipse(dc, c.x - 7, c.y - 7, c.x + 8, c.y + 8);
  line(dc, c.x - 12, c.y, c.x + 13, c.y);
  line(dc, c.x, c.y - 12, c.x, c.y + 13);
  RestoreDC(dc, saved);
  DeleteObject(cursorPen);
}

void WindowPainter::drawInformation(HDC dc, const RECT& area, const std::wstring& info) const {
  // The margins keep the wrapped text off the window's top and off the side view below.
  RECT text{area.left + 12, area.top + 10, area.right - 10, area.bottom - 6};
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, info.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void WindowPainter::drawStatus(HDC dc, const RECT& client, const std::wstring& line) const {
  // The strip is statusHeight pixels tall at the bottom of the window, drawn over the copied views
  // layer.
  RECT status{0, client.bottom - statusHeight, client.right, client.bottom};
  FillRect(dc, &status, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &status, BDR_SUNKENOUTER, BF_RECT);
  RECT text = status;
  text.left += 8;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}
