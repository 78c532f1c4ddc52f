// The reference host's one window: the model in three orthographic views, the 3D cursor, a
// status line, and the menu from which the user calls the plug-in.
//
// The views move only when the user zooms (wheel), pans (middle drag) or fits them (View > Fit),
// and when the model's contents change, which fits them; placing the cursor never moves them.
// The views with their grid and the model are drawn into a bitmap of their own, again only when
// the model, the views or the window size change, so that moving the cursor costs a copy.
#pragma once

#include <windows.h>

#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/reference/host_model.h"
#include "host/reference/host_record.h"
#include "host/reference/plugin_library.h"
#include "host/reference/view_projection.h"
#include "host/reference/view_raster.h"

// What one call of the plug-in did, as the host saw it.
struct PathOutcome {
  bool called = false;     // false: there is no loaded plug-in, or a replay it cannot be shown
  bool confirmed = false;  // the plug-in's result
  std::optional<std::int64_t> replayedSecond;  // the second the plug-in's clock showed, if chosen
  bool clockWatched = false;                   // the host saw what the plug-in read of its clock
  std::vector<std::int64_t> secondsRead;       // ... and this is what it read
  std::time_t secondBefore = 0;                // the real time around the call
  std::time_t secondAfter = 0;
  std::int32_t verticesBefore = 0;
  std::int32_t edgesBefore = 0;
  HostCallCounts counts;
};

class HostWindow {
 public:
  // `plugin` may be null; `pluginProblem` then says why, and the menu command reports it.
  HostWindow(HostModel& model, std::unique_ptr<PluginLibrary> plugin, std::wstring pluginProblem);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates and shows the window at the given outer size; false when Windows refuses.
  bool create(int width, int height, int showCommand);
  HWND handle() const { return window_; }

  // Calls the plug-in once, on this thread, as the menu command does; the change it makes
  // becomes one undo step. With `clockSecond` the plug-in's clock shows that second, so that a
  // path made then is made again.
  PathOutcome makeRandomPath(std::optional<std::int64_t> clockSecond = {});
  bool undo();
  bool redo();
  // Empties the model as one undo step. Unlike the menu command, asks nothing.
  bool clearModel();
  // A successful write makes the model count as saved.
  bool saveObj(const std::wstring& path);
  void setReferenceLength(double length);
  void setCursor(ModelPosition cursor);
  // Fits the views around the model and the cursor, as View > Fit does.
  void fitViews();
  // The three views as they are drawn now, in client coordinates: top, front, side.
  const std::array<ViewProjection, 3>& views() const { return views_; }
  const std::wstring& pluginProblem() const { return pluginProblem_; }

 private:
  class Surface;
  enum class Drag { None, Cursor, Pan };

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(int command);
  bool stepThroughHistory(bool (HostModel::*step)(), const wchar_t* done, const wchar_t* nothing);
  void onKey(WPARAM key);
  void beginDrag(Drag drag, PixelPoint pixel);
  void endDrag(Drag drag, PixelPoint pixel);
  void onMouseMove(PixelPoint pixel);
  void onWheel(PixelPoint pixel, int delta);
  int viewAt(PixelPoint pixel) const;
  void close();
  bool mayDiscardChanges();
  void askToClear();
  bool askToSaveObj();

  void paint(HDC dc, const RECT& client);
  void drawViews(HDC dc, std::uint32_t* pixels, const RECT& client);
  void drawGrid(HDC dc, const ViewProjection& view, const RECT& inside) const;
  void drawCursor(HDC dc, const ViewProjection& view) const;
  void drawInformation(HDC dc, const RECT& area) const;
  void drawStatus(HDC dc, const RECT& client) const;
  std::array<PixelRect, 3> viewFrames() const;
  void setCamera(const ViewCamera& camera);
  void contentsChanged();
  void refresh();
  void updateMenu();
  std::wstring statusText() const;

  HostModel& model_;
  std::unique_ptr<PluginLibrary> plugin_;
  std::wstring pluginProblem_;
  HWND window_ = nullptr;
  HMENU referenceMenu_ = nullptr;
  HMENU editMenu_ = nullptr;
  HFONT font_ = nullptr;
  ModelBounds bounds_;  // of the contents as they were at their last change
  ViewCamera camera_;
  bool fitPending_ = true;  // a fit that waits for the window to have a size
  std::array<ViewProjection, 3> views_{};
  std::unique_ptr<Surface> viewsLayer_;  // views, grid and model, kept between paints
  std::unique_ptr<Surface> backBuffer_;
  bool viewsLayerCurrent_ = false;
  ViewRaster raster_;
  Drag drag_ = Drag::None;
  int dragView_ = -1;
  PixelPoint dragStart_;
  ViewCamera dragCamera_;
  std::wstring lastPathSummary_;
  std::optional<std::int64_t>
      lastSecondRead_;  // the plug-in's last clock reading, offered for a replay
  bool inPluginCall_ = false;
};

std::wstring describeBounds(const ModelBounds& bounds);
