// The reference host's one window: the model in three orthographic views, the 3D cursor, a
// status line, and the menu from which the user calls the plug-in.
#pragma once

#include <windows.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>

#include "host/reference/host_model.h"
#include "host/reference/host_record.h"
#include "host/reference/plugin_library.h"
#include "host/reference/view_projection.h"

// What one call of the plug-in did, as the host saw it.
struct PathOutcome {
  bool called = false;     // false: there is no loaded plug-in
  bool confirmed = false;  // the plug-in's result
  std::time_t secondBefore = 0;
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
  // becomes one undo step.
  PathOutcome makeRandomPath();
  bool undoLastPath();
  void clearModel();
  bool saveObj(const std::wstring& path) const;
  void setReferenceLength(double length);
  void setCursor(ModelPosition cursor);
  const std::wstring& pluginProblem() const { return pluginProblem_; }

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(int command);
  void onClick(int x, int y);
  void paint(HDC dc, const RECT& client);
  void paintView(HDC dc, const ViewProjection& view, const wchar_t* title);
  void paintInformation(HDC dc, const RECT& area);
  std::array<PixelRect, 3> viewFrames(const RECT& client) const;
  void modelChanged();
  void updateMenu();
  std::wstring statusText() const;
  void askToSaveObj();

  HostModel& model_;
  std::unique_ptr<PluginLibrary> plugin_;
  std::wstring pluginProblem_;
  HWND window_ = nullptr;
  HMENU referenceMenu_ = nullptr;
  HFONT font_ = nullptr;
  std::array<ViewProjection, 3> views_{};
  std::int32_t lastPathStart_ = -1;  // first vertex of the newest path, for drawing it apart
  std::wstring lastPathSummary_;
  bool inPluginCall_ = false;
};

std::wstring describeBounds(const ModelBounds& bounds);
