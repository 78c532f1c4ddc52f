// The reference host's one window, view and controller of a HostDocument: the model in three
// orthographic views, the 3D cursor, the information beside them, a status line, and the menu
// from which the user calls the plug-in.
//
// The views move only when the user zooms (wheel), pans (middle drag) or fits them (View > Fit),
// and when the model's contents change, which fits them; placing the cursor never moves them.
// Views that were fitted stay fitted when the window's size changes; a zoom or pan is kept.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "host/common/window_base.h"
#include "host/reference/host_document.h"
#include "host/reference/view_projection.h"
#include "host/reference/window_painter.h"

class HostWindow : public WindowBase<HostWindow> {
 public:
  // The window shows `document` and hears of its changes from now on; the document outlives it.
  explicit HostWindow(HostDocument& document);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates and shows the window at the given outer size; false when Windows refuses.
  bool create(int width, int height, int showCommand);
  // The keyboard shortcuts of the menu, for the message loop to translate.
  HACCEL accelerators() const { return accelerators_; }
  // Runs the window's messages until it closes; returns the exit code.
  int run();

  // Fits the views around the model and the cursor, as View > Fit does.
  void fitViews();
  // The three views as they are drawn now, in client coordinates: top, front, side.
  const std::array<ViewProjection, 3>& views() const { return views_; }

 private:
  enum class Drag { None, Cursor, Pan };

  friend class WindowBase<HostWindow>;
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(int command);
  void onDocumentChanged(HostDocument::Change change);
  void makeRandomPath(bool replay);
  void stepThroughHistory(bool (HostDocument::*step)());
  void beginDrag(Drag drag, PixelPoint pixel);
  void endDrag(Drag drag, PixelPoint pixel);
  void onMouseMove(PixelPoint pixel);
  void onWheel(PixelPoint pixel, int delta);
  int viewAt(PixelPoint pixel) const;
  void close();
  bool mayDiscardChanges();
  void askToClear();
  bool askToSaveObj();
  int tell(const std::wstring& text, const wchar_t* title, UINT buttons) const;

  std::array<PixelRect, 3> viewFrames() const;
  void setCamera(const ViewCamera& camera);
  void refresh();
  void updateMenu();
  std::wstring countsText() const;
  std::wstring statusText() const;
  std::wstring information() const;

  HostDocument& document_;
  HostModel& model_;  // the document's
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  ModelBounds bounds_;  // of the contents as they were at their last change
  ViewCamera camera_;
  bool fitted_ = true;      // the views show the fit of the contents: a new size fits them again
  bool fitPending_ = true;  // a fit that waits for the window to have a size
  std::array<ViewProjection, 3> views_{};
  WindowPainter painter_;
  Drag drag_ = Drag::None;
  int dragView_ = -1;
  PixelPoint dragStart_;
  ViewCamera dragCamera_;
};
