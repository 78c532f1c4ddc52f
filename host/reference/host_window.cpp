#include "host/reference/host_window.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>

#include "host/reference/number_prompt.h"
#include "host/reference/obj_file.h"

namespace {

const wchar_t windowClass[] = L"VagrelReferenceHost";
const wchar_t windowTitle[] = L"Vagrel reference host";

enum Command : int {
  commandMakePath = 100,
  commandReplay,
  commandUndo,
  commandRedo,
  commandClear,
  commandSaveObj,
  commandExit,
  commandFit,
  commandCursorToOrigin,
  commandReferenceFirst = 200,  // one per entry of referenceLengths
};

constexpr std::array<double, 6> referenceLengths{1, 10, 100, 1000, 10000, 100000};
constexpr int statusHeight = 24;
constexpr int viewMargin = 28;
constexpr int frameBorder = 4;  // the white frame's sunken edge, inside the view's rectangle
constexpr double zoomPerWheelNotch = 1.25;
constexpr ModelStyle modelStyle{rgbPixel(40, 70, 160), rgbPixel(0, 120, 60), rgbPixel(20, 20, 20)};
const std::array<const wchar_t*, 3> viewTitles{L"Top (X right, Y up)", L"Front (X right, Z up)",
                                               L"Side (Y right, Z up)"};
const wchar_t unsavedQuestion[] = L"The model has changes that are not saved in an OBJ file.";

std::wstring number(double value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

std::wstring positionText(ModelPosition p) {
  return L"(" + std::to_wstring(p.x) + L", " + std::to_wstring(p.y) + L", " + std::to_wstring(p.z) +
         L")";
}

HMENU buildMenu(HMENU& editMenu, HMENU& referenceMenu) {
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, commandSaveObj, L"&Save as Wavefront OBJ...\tCtrl+S");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, commandExit, L"E&xit");

  editMenu = CreatePopupMenu();
  AppendMenuW(editMenu, MF_STRING, commandUndo, L"&Undo\tCtrl+Z");
  AppendMenuW(editMenu, MF_STRING, commandRedo, L"&Redo\tCtrl+Y");
  AppendMenuW(editMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(editMenu, MF_STRING, commandClear, L"&Clear");

  HMENU view = CreatePopupMenu();
  AppendMenuW(view, MF_STRING, commandFit, L"&Fit\tF");

  referenceMenu = CreatePopupMenu();
  for (std::size_t i = 0; i < referenceLengths.size(); ++i) {
    AppendMenuW(referenceMenu, MF_STRING, static_cast<UINT_PTR>(commandReferenceFirst) + i,
                number(referenceLengths[i]).c_str());
  }
  HMENU model = CreatePopupMenu();
  AppendMenuW(model, MF_POPUP, reinterpret_cast<UINT_PTR>(referenceMenu), L"&Reference length");
  AppendMenuW(model, MF_STRING, commandCursorToOrigin, L"Cursor to &origin");

  HMENU plugin = CreatePopupMenu();
  AppendMenuW(plugin, MF_STRING, commandMakePath, L"&Make Random Path...\tCtrl+R");
  AppendMenuW(plugin, MF_STRING, commandReplay, L"&Replay at clock second...");

  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(editMenu), L"&Edit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(model), L"&Model");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(plugin), L"&Plug-in");
  return bar;
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The grid shows the reference length, the unit the dialog's ratios multiply, or a power of ten
// of it, whichever leaves 12 to 120 pixels between lines.
double gridSpacing(double referenceLength, double scale) {
  double spacing = referenceLength > 0 && std::isfinite(referenceLength) ? referenceLength : 1.0;
  while (spacing * scale < 12) spacing *= 10;
  while (spacing * scale > 120) spacing /= 10;
  return spacing;
}

RECT insideOf(const PixelRect& frame) {
  return {frame.left + frameBorder, frame.top + frameBorder, frame.left + frame.width - frameBorder,
          frame.top + frame.height - frameBorder};
}

PixelPoint pixelOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// A 32-bit top-down bitmap with a device context: GDI draws into it, and so does the raster,
// straight into its pixels.
class HostWindow::Surface {
 public:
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
  ~Surface() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool usable() const { return previous_ != nullptr && bits_ != nullptr; }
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

std::wstring describeBounds(const ModelBounds& bounds) {
  if (bounds.empty) return L"empty";
  return positionText(bounds.low) + L" to " + positionText(bounds.high);
}

HostWindow::HostWindow(HostModel& model, std::unique_ptr<PluginLibrary> plugin,
                       std::wstring pluginProblem)
    : model_(model), plugin_(std::move(plugin)), pluginProblem_(std::move(pluginProblem)) {}

HostWindow::~HostWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

bool HostWindow::create(int width, int height, int showCommand) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &HostWindow::windowProcedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  cls.lpszClassName = windowClass;
  if (!GetClassInfoExW(instance, windowClass, &cls) && !RegisterClassExW(&cls)) return false;
  font_ =
      CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  bounds_ = model_.bounds();
  HMENU menu = buildMenu(editMenu_, referenceMenu_);
  window_ = CreateWindowExW(0, windowClass, windowTitle, WS_OVERLAPPEDWINDOW, 40, 40, width, height,
                            nullptr, menu, instance, this);
  if (window_ == nullptr) return false;
  fitViews();
  updateMenu();
  refresh();
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  return true;
}

LRESULT CALLBACK HostWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<HostWindow*>(create->lpCreateParams)->window_ = window;
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT HostWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: onCommand(LOWORD(wParam)); return 0;
    case WM_KEYDOWN: onKey(wParam); return 0;
    case WM_LBUTTONDOWN: beginDrag(Drag::Cursor, pixelOf(lParam)); return 0;
    case WM_MBUTTONDOWN: beginDrag(Drag::Pan, pixelOf(lParam)); return 0;
    case WM_MOUSEMOVE: onMouseMove(pixelOf(lParam)); return 0;
    case WM_LBUTTONUP: endDrag(Drag::Cursor, pixelOf(lParam)); return 0;
    case WM_MBUTTONUP: endDrag(Drag::Pan, pixelOf(lParam)); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window_) drag_ = Drag::None;
      return 0;
    case WM_MOUSEWHEEL: {
      POINT screen{GET_X_LPARAM(lParam),
                   GET_Y_LPARAM(lParam)};  // unlike the buttons', on the screen
      ScreenToClient(window_, &screen);
      onWheel({screen.x, screen.y}, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_SIZE:
      views_ = viewsOf(camera_, viewFrames());
      if (fitPending_) fitViews();
      viewsLayerCurrent_ = false;
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND: return 1;  // painting covers the whole client area, through a back buffer
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      RECT client;
      GetClientRect(window_, &client);
      paint(dc, client);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window_, &client);
      paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_CLOSE: close(); return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void HostWindow::onCommand(int command) {
  switch (command) {
    case commandMakePath:
    case commandReplay: {
      if (!plugin_) {
        MessageBoxW(window_, pluginProblem_.c_str(), L"No plug-in", MB_OK | MB_ICONWARNING);
        return;
      }
      std::optional<std::int64_t> second;
      if (command == commandReplay) {
        second =
            askWholeNumber(window_, L"Replay at clock second",
                           L"The plug-in's clock shows this second during the call (seconds since "
                           L"1970-01-01 00:00:00 UTC), so a path made then is made again:",
                           lastSecondRead_.value_or(static_cast<std::int64_t>(std::time(nullptr))));
        if (!second) return;
      }
      const PathOutcome outcome = makeRandomPath(second);
      if (!outcome.called) {
        MessageBoxW(window_,
                    L"The plug-in reads no clock that the host can set, so it cannot be shown a "
                    L"chosen second.",
                    L"Replay", MB_OK | MB_ICONWARNING);
        return;
      }
      if (outcome.confirmed && outcome.counts.notifyModelChanged != 1) {
        MessageBoxW(window_, L"The plug-in did not report its change exactly once.",
                    L"Plug-in contract", MB_OK | MB_ICONWARNING);
      }
      return;
    }
    case commandUndo: undo(); return;
    case commandRedo: redo(); return;
    case commandClear: askToClear(); return;
    case commandSaveObj: askToSaveObj(); return;
    case commandExit: close(); return;
    case commandFit: fitViews(); return;
    case commandCursorToOrigin: setCursor({}); return;
    default:
      if (command >= commandReferenceFirst &&
          command < commandReferenceFirst + static_cast<int>(referenceLengths.size())) {
        setReferenceLength(
            referenceLengths[static_cast<std::size_t>(command - commandReferenceFirst)]);
      }
  }
}

void HostWindow::onKey(WPARAM key) {
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key == 'R') onCommand(commandMakePath);
    if (key == 'Z') onCommand(commandUndo);
    if (key == 'Y') onCommand(commandRedo);
    if (key == 'S') onCommand(commandSaveObj);
  } else if (key == 'F' || key == VK_HOME) {
    onCommand(commandFit);
  }
}

PathOutcome HostWindow::makeRandomPath(std::optional<std::int64_t> clockSecond) {
  PathOutcome outcome;
  if (!plugin_ || inPluginCall_) return outcome;
  outcome.called = true;
  outcome.replayedSecond = clockSecond;
  outcome.verticesBefore = model_.vertexCount;
  outcome.edgesBefore = model_.edgeCount;
  model_.beginChange();
  {
    // The record lives exactly as long as the call: the plug-in keeps nothing of it.
    HostRecord record(model_, [this] { contentsChanged(); });
    inPluginCall_ = true;
    outcome.secondBefore = std::time(nullptr);
    const PluginLibrary::Call call = plugin_->makeRandomPath(window_, record.record(), clockSecond);
    outcome.secondAfter = std::time(nullptr);
    outcome.called = !clockSecond || call.clockWatched;
    outcome.confirmed = call.result;
    outcome.clockWatched = call.clockWatched;
    outcome.secondsRead = call.secondsRead;
    if (!call.secondsRead.empty()) lastSecondRead_ = call.secondsRead.back();
    inPluginCall_ = false;
    record.endCall(call.result);
    outcome.counts = record.counts();
  }
  // A call that adds nothing leaves no empty undo step behind.
  const bool changed = model_.endChange();
  const std::wstring added = std::to_wstring(model_.vertexCount - outcome.verticesBefore) +
                             L" vertices, " +
                             std::to_wstring(model_.edgeCount - outcome.edgesBefore) + L" edges";
  if (outcome.confirmed) {
    lastPathSummary_ =
        changed ? L"Last path: " + added : L"Last call: confirmed, but nothing added";
  } else {
    lastPathSummary_ = changed ? L"Last call: cancelled, yet it added " + added
                               : L"Last call: cancelled, model unchanged";
  }
  if (changed) contentsChanged();
  refresh();
  return outcome;
}

bool HostWindow::undo() {
  return stepThroughHistory(&HostModel::undo, L"Undone", L"Nothing to undo");
}

bool HostWindow::redo() {
  return stepThroughHistory(&HostModel::redo, L"Redone", L"Nothing to redo");
}

bool HostWindow::stepThroughHistory(bool (HostModel::*step)(), const wchar_t* done,
                                    const wchar_t* nothing) {
  if (inPluginCall_) return false;
  bool stepped = false;
  try {
    stepped = (model_.*step)();
  } catch (const std::bad_alloc&) {
    MessageBoxW(window_, L"There is not enough memory for this step.", windowTitle,
                MB_OK | MB_ICONERROR);
    return false;
  }
  lastPathSummary_ = stepped ? done : nothing;
  if (stepped) {
    contentsChanged();
  } else {
    refresh();
  }
  return stepped;
}

bool HostWindow::clearModel() {
  if (inPluginCall_ || !model_.clear()) return false;
  lastPathSummary_ = L"Cleared; Undo brings the model back";
  contentsChanged();
  return true;
}

void HostWindow::askToClear() {
  if (model_.unsavedChanges() &&
      MessageBoxW(
          window_,
          (std::wstring(unsavedQuestion) + L"\n\nClear it anyway? Undo brings it back.").c_str(),
          L"Clear", MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
    return;
  }
  clearModel();
}

bool HostWindow::saveObj(const std::wstring& path) {
  std::ofstream file(path.c_str(), std::ios::binary);  // "\n" line ends on every system
  writeObj(file, model_);
  if (!file.flush()) return false;
  model_.markSaved();
  refresh();
  return true;
}

// True when the model was written.
bool HostWindow::askToSaveObj() {
  wchar_t path[MAX_PATH] = L"path.obj";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = L"Wavefront OBJ (*.obj)\0*.obj\0All files\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"obj";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  // The common dialogs are loaded when the user first asks for one: loaded with the program,
  // they bring the display driver up before the program can tell Wine how to treat its windows.
  static const auto getSaveFileName = reinterpret_cast<BOOL(WINAPI*)(OPENFILENAMEW*)>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comdlg32.dll"), "GetSaveFileNameW")));
  if (getSaveFileName == nullptr || !getSaveFileName(&dialog)) return false;
  if (!saveObj(path)) {
    MessageBoxW(window_, (L"Could not write " + std::wstring(path)).c_str(), L"Save as OBJ",
                MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// Exit and the window's close box: never from inside the plug-in's call, which still uses the
// window, and never past unsaved changes without asking.
void HostWindow::close() {
  if (inPluginCall_ || !mayDiscardChanges()) return;
  DestroyWindow(window_);
}

bool HostWindow::mayDiscardChanges() {
  if (!model_.unsavedChanges()) return true;
  switch (MessageBoxW(window_,
                      (std::wstring(unsavedQuestion) + L"\n\nSave them before closing?").c_str(),
                      windowTitle, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES: return askToSaveObj();
    case IDNO: return true;
    default: return false;
  }
}

void HostWindow::setReferenceLength(double length) {
  model_.referenceLength = length;
  updateMenu();
  viewsLayerCurrent_ = false;  // the grid follows it
  refresh();
}

void HostWindow::setCursor(ModelPosition cursor) {
  model_.cursorX = cursor.x;
  model_.cursorY = cursor.y;
  model_.cursorZ = cursor.z;
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

void HostWindow::fitViews() {
  if (window_ == nullptr) return;
  RECT client;
  GetClientRect(window_, &client);
  fitPending_ = client.right <= 0 || client.bottom <= 0;
  if (fitPending_) return;
  setCamera(fitCamera(bounds_, model_.cursor(), viewFrames(),
                      std::max(model_.referenceLength / 2, 1.0), viewMargin));
}

void HostWindow::setCamera(const ViewCamera& camera) {
  if (camera == camera_) return;  // a pan that has not moved yet, a fit of fitted views
  camera_ = camera;
  views_ = viewsOf(camera_, viewFrames());
  viewsLayerCurrent_ = false;
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

int HostWindow::viewAt(PixelPoint pixel) const {
  for (std::size_t k = 0; k < views_.size(); ++k) {
    if (views_[k].contains(pixel)) return static_cast<int>(k);
  }
  return -1;
}

void HostWindow::beginDrag(Drag drag, PixelPoint pixel) {
  dragView_ = viewAt(pixel);
  if (dragView_ < 0) return;
  SetCapture(window_);  // the drag goes on where the pointer leaves the window
  drag_ = drag;
  dragStart_ = pixel;
  dragCamera_ = camera_;
  onMouseMove(pixel);
}

void HostWindow::endDrag(Drag drag, PixelPoint pixel) {
  if (drag_ != drag) return;
  onMouseMove(pixel);
  drag_ = Drag::None;
  if (GetCapture() == window_) ReleaseCapture();
}

// A cursor drag keeps to the view it began in, even where the pointer leaves it; a pan moves
// the picture by the pointer's way from where the drag began.
void HostWindow::onMouseMove(PixelPoint pixel) {
  if (drag_ == Drag::None) return;
  const ViewProjection& view = views_[static_cast<std::size_t>(dragView_)];
  if (drag_ == Drag::Cursor) {
    setCursor(view.toModel(pixel, model_.cursor()));
  } else {
    const ViewProjection start =
        viewsOf(dragCamera_, viewFrames())[static_cast<std::size_t>(dragView_)];
    setCamera(pannedBy(dragCamera_, start, pixel.x - dragStart_.x, pixel.y - dragStart_.y));
  }
}

void HostWindow::onWheel(PixelPoint pixel, int delta) {
  const int k = viewAt(pixel);
  if (k < 0 || drag_ == Drag::Pan) return;
  setCamera(zoomedAbout(camera_, views_[static_cast<std::size_t>(k)], pixel,
                        std::pow(zoomPerWheelNotch, delta / static_cast<double>(WHEEL_DELTA))));
}

// After every change of the contents, including one the plug-in reports from inside its call:
// the views fit the new contents and are drawn again. Inside the call nothing is painted, so
// that the call takes the plug-in's own time; the paint follows when the call returns.
void HostWindow::contentsChanged() {
  bounds_ = model_.bounds();
  fitViews();
  viewsLayerCurrent_ = false;
  updateMenu();
  refresh();
}

void HostWindow::refresh() {
  if (window_ == nullptr) return;
  std::wstring title = std::wstring(windowTitle) + L" - " + statusText();
  if (model_.unsavedChanges()) title += L" (unsaved)";
  SetWindowTextW(window_, title.c_str());
  InvalidateRect(window_, nullptr, FALSE);
  if (!inPluginCall_) UpdateWindow(window_);
}

void HostWindow::updateMenu() {
  for (std::size_t i = 0; i < referenceLengths.size(); ++i) {
    const UINT state = referenceLengths[i] == model_.referenceLength ? MF_CHECKED : MF_UNCHECKED;
    CheckMenuItem(referenceMenu_, static_cast<UINT>(commandReferenceFirst) + static_cast<UINT>(i),
                  MF_BYCOMMAND | state);
  }
  const auto enable = [this](int command, bool enabled) {
    const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(editMenu_, static_cast<UINT>(command), MF_BYCOMMAND | state);
  };
  enable(commandUndo, model_.undoDepth() > 0);
  enable(commandRedo, model_.redoDepth() > 0);
  enable(commandClear, model_.vertexCount > 0 || model_.edgeCount > 0);
}

std::wstring HostWindow::statusText() const {
  return L"Vertices: " + std::to_wstring(model_.vertexCount) + L"    Edges: " +
         std::to_wstring(model_.edgeCount);
}

std::array<PixelRect, 3> HostWindow::viewFrames() const {
  RECT client{};
  if (window_ != nullptr) GetClientRect(window_, &client);
  const int width = client.right / 2;
  const int height = std::max<int>(0, client.bottom - statusHeight) / 2;
  return {PixelRect{0, 0, width, height},                           // top, above the front view
          PixelRect{0, height, width, height},                      // front
          PixelRect{width, height, client.right - width, height}};  // side, right of the front view
}

void HostWindow::paint(HDC dc, const RECT& client) {
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  if (!viewsLayer_ || !viewsLayer_->fits(width, height)) {
    viewsLayer_ = std::make_unique<Surface>(dc, width, height);
    backBuffer_ = std::make_unique<Surface>(dc, width, height);
    viewsLayerCurrent_ = false;
  }
  if (!viewsLayer_->usable() || !backBuffer_->usable()) return;
  if (!viewsLayerCurrent_) {
    drawViews(viewsLayer_->dc(), viewsLayer_->pixels(), client);
    viewsLayerCurrent_ = true;
  }
  HDC back = backBuffer_->dc();
  BitBlt(back, 0, 0, width, height, viewsLayer_->dc(), 0, 0, SRCCOPY);
  HGDIOBJ previousFont = SelectObject(back, font_);
  SetBkMode(back, TRANSPARENT);
  for (const ViewProjection& view : views_) drawCursor(back, view);
  drawInformation(back, {client.right / 2, 0, client.right, views_[1].frame.top});
  drawStatus(back, client);
  SelectObject(back, previousFont);
  BitBlt(dc, 0, 0, width, height, back, 0, 0, SRCCOPY);
}

void HostWindow::drawViews(HDC dc, std::uint32_t* pixels, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ previousFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(60, 60, 60));
  for (std::size_t k = 0; k < views_.size(); ++k) {
    const ViewProjection& view = views_[k];
    const PixelRect& f = view.frame;
    RECT frame{f.left + 2, f.top + 2, f.left + f.width - 2, f.top + f.height - 2};
    FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    const RECT inside = insideOf(f);
    if (inside.right <= inside.left || inside.bottom <= inside.top) continue;
    drawGrid(dc, view, inside);
    GdiFlush();  // the raster writes to the same pixels GDI has just drawn
    try {
      raster_.draw(
          {pixels, client.right, client.bottom},
          {inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top}, view,
          model_, model_.newestAppendStart(), modelStyle);
    } catch (const std::bad_alloc&) {
      // Without memory for its scratch, the view shows its grid alone.
    }
    TextOutW(dc, frame.left + 6, frame.top + 4, viewTitles[k],
             static_cast<int>(wcslen(viewTitles[k])));
  }
  SelectObject(dc, previousFont);
}

void HostWindow::drawGrid(HDC dc, const ViewProjection& view, const RECT& inside) const {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(232, 232, 240));
  HPEN axisPen = CreatePen(PS_SOLID, 1, RGB(170, 170, 190));
  const double spacing = gridSpacing(model_.referenceLength, view.scale);
  // Whole multiples of the spacing, counted rather than summed, so far from the origin no line
  // gets lost to rounding.
  const double left = view.horizontalAt(inside.left), right = view.horizontalAt(inside.right);
  for (double k = std::ceil(left / spacing); k * spacing <= right; k += 1) {
    SelectObject(dc, k == 0 ? axisPen : gridPen);
    const int x = nearestPixel(view.columnOf(k * spacing));
    line(dc, x, inside.top, x, inside.bottom);
  }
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
void HostWindow::drawCursor(HDC dc, const ViewProjection& view) const {
  const RECT inside = insideOf(view.frame);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  HPEN cursorPen = CreatePen(PS_SOLID, 2, RGB(210, 30, 30));
  SelectObject(dc, cursorPen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  const PixelPoint c = view.toPixel(model_.cursor());
  Ellipse(dc, c.x - 7, c.y - 7, c.x + 8, c.y + 8);
  line(dc, c.x - 12, c.y, c.x + 13, c.y);
  line(dc, c.x, c.y - 12, c.x, c.y + 13);
  RestoreDC(dc, saved);
  DeleteObject(cursorPen);
}

void HostWindow::drawInformation(HDC dc, const RECT& area) const {
  RECT text{area.left + 12, area.top + 10, area.right - 10, area.bottom - 6};
  std::wstring info = L"Plug-in: ";
  info += plugin_ ? plugin_->path() : L"none. " + pluginProblem_;
  info += L"\n\nPlug-in > Make Random Path... (Ctrl+R) adds a path at the 3D cursor.\n";
  info +=
      L"Click or drag in a view to place the cursor. The wheel zooms, a middle drag pans, "
      L"F fits the views to the model.\n";
  info += L"Model > Reference length sets what the ratios multiply.\n\n";
  info += L"Bounds: " + describeBounds(bounds_) + L"\n";
  info += L"Undo steps: " + std::to_wstring(model_.undoDepth()) + L"    Redo steps: " +
          std::to_wstring(model_.redoDepth()) + L"\n";
  if (!lastPathSummary_.empty()) info += lastPathSummary_ + L"\n";
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, info.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void HostWindow::drawStatus(HDC dc, const RECT& client) const {
  RECT status{0, client.bottom - statusHeight, client.right, client.bottom};
  FillRect(dc, &status, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &status, BDR_SUNKENOUTER, BF_RECT);
  RECT text = status;
  text.left += 8;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const std::wstring line = statusText() + L"    Cursor: " + positionText(model_.cursor()) +
                            L"    Reference length: " + number(model_.referenceLength);
  DrawTextW(dc, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}
