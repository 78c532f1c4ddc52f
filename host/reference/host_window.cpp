#include "host/reference/host_window.h"

#include <commdlg.h>
#include <windowsx.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/reference/obj_file.h"

namespace {

const wchar_t windowClass[] = L"VagrelReferenceHost";
const wchar_t windowTitle[] = L"Vagrel reference host";

enum Command : int {
  commandMakePath = 100,
  commandUndo,
  commandClear,
  commandSaveObj,
  commandExit,
  commandCursorToOrigin,
  commandReferenceFirst = 200,  // one per entry of referenceLengths
};

constexpr std::array<double, 6> referenceLengths{1, 10, 100, 1000, 10000, 100000};
constexpr int statusHeight = 24;
constexpr int viewMargin = 28;

std::wstring number(double value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

std::wstring positionText(ModelPosition p) {
  return L"(" + std::to_wstring(p.x) + L", " + std::to_wstring(p.y) + L", " + std::to_wstring(p.z) + L")";
}

HMENU buildMenu(HMENU& referenceMenu) {
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, commandSaveObj, L"&Save as Wavefront OBJ...\tCtrl+S");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, commandExit, L"E&xit");

  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING, commandUndo, L"&Undo last path\tCtrl+Z");
  AppendMenuW(edit, MF_STRING, commandClear, L"&Clear");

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

  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(model), L"&Model");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(plugin), L"&Plug-in");
  return bar;
}

void line(HDC dc, PixelPoint from, PixelPoint to) {
  MoveToEx(dc, from.x, from.y, nullptr);
  LineTo(dc, to.x, to.y);
}

}  // namespace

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
  font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  HMENU menu = buildMenu(referenceMenu_);
  window_ = CreateWindowExW(0, windowClass, windowTitle, WS_OVERLAPPEDWINDOW, 40, 40, width,
                            height, nullptr, menu, instance, this);
  if (window_ == nullptr) return false;
  updateMenu();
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
    case WM_COMMAND:
      onCommand(LOWORD(wParam));
      return 0;
    case WM_KEYDOWN:
      if (GetKeyState(VK_CONTROL) < 0) {
        if (wParam == 'R') onCommand(commandMakePath);
        if (wParam == 'Z') onCommand(commandUndo);
        if (wParam == 'S') onCommand(commandSaveObj);
      }
      return 0;
    case WM_LBUTTONDOWN:
      onClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) onClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_SIZE:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers the whole client area, through a back buffer
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      RECT client;
      GetClientRect(window_, &client);
      HDC back = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ previous = SelectObject(back, bitmap);
      paint(back, client);
      BitBlt(dc, 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
      SelectObject(back, previous);
      DeleteObject(bitmap);
      DeleteDC(back);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void HostWindow::onCommand(int command) {
  switch (command) {
    case commandMakePath: {
      if (!plugin_) {
        MessageBoxW(window_, pluginProblem_.c_str(), L"No plug-in", MB_OK | MB_ICONWARNING);
        return;
      }
      const PathOutcome outcome = makeRandomPath();
      if (outcome.confirmed && outcome.counts.notifyModelChanged != 1) {
        MessageBoxW(window_, L"The plug-in did not report its change exactly once.",
                    L"Plug-in contract", MB_OK | MB_ICONWARNING);
      }
      return;
    }
    case commandUndo:
      undoLastPath();
      return;
    case commandClear:
      clearModel();
      return;
    case commandSaveObj:
      askToSaveObj();
      return;
    case commandExit:
      DestroyWindow(window_);
      return;
    case commandCursorToOrigin:
      setCursor({});
      return;
    default:
      if (command >= commandReferenceFirst &&
          command < commandReferenceFirst + static_cast<int>(referenceLengths.size())) {
        setReferenceLength(referenceLengths[static_cast<std::size_t>(command - commandReferenceFirst)]);
      }
  }
}

PathOutcome HostWindow::makeRandomPath() {
  PathOutcome outcome;
  if (!plugin_ || inPluginCall_) return outcome;
  outcome.called = true;
  outcome.verticesBefore = model_.vertexCount;
  outcome.edgesBefore = model_.edgeCount;
  model_.beginChange();
  {
    // The record lives exactly as long as the call: the plug-in keeps nothing of it.
    HostRecord record(model_, [this] { modelChanged(); });
    inPluginCall_ = true;
    outcome.secondBefore = std::time(nullptr);
    outcome.confirmed = plugin_->makeRandomPath(window_, record.record());
    outcome.secondAfter = std::time(nullptr);
    inPluginCall_ = false;
    outcome.counts = record.counts();
  }
  const std::int32_t added = model_.vertexCount - outcome.verticesBefore;
  if (added == 0 && model_.edgeCount == outcome.edgesBefore) {
    model_.undoLastChange();  // a cancelled call leaves no empty undo step behind
  } else {
    lastPathStart_ = outcome.verticesBefore;
    lastPathSummary_ = L"Last path: " + std::to_wstring(added) + L" vertices, " +
                       std::to_wstring(model_.edgeCount - outcome.edgesBefore) + L" edges";
  }
  if (!outcome.confirmed) lastPathSummary_ = L"Last call: cancelled, model unchanged";
  modelChanged();
  return outcome;
}

bool HostWindow::undoLastPath() {
  const bool undone = model_.undoLastChange();
  lastPathStart_ = -1;
  lastPathSummary_ = undone ? L"Undone: the last path" : L"Nothing to undo";
  modelChanged();
  return undone;
}

void HostWindow::clearModel() {
  model_.clear();
  lastPathStart_ = -1;
  lastPathSummary_.clear();
  modelChanged();
}

bool HostWindow::saveObj(const std::wstring& path) const {
  std::ofstream file(path.c_str(), std::ios::binary);  // "\n" line ends on every system
  writeObj(file, model_);
  return static_cast<bool>(file.flush());
}

void HostWindow::askToSaveObj() {
  wchar_t path[MAX_PATH] = L"path.obj";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = L"Wavefront OBJ (*.obj)\0*.obj\0All files\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"obj";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&dialog)) return;
  if (!saveObj(path)) {
    MessageBoxW(window_, (L"Could not write " + std::wstring(path)).c_str(), L"Save as OBJ",
                MB_OK | MB_ICONERROR);
  }
}

void HostWindow::setReferenceLength(double length) {
  model_.referenceLength = length;
  updateMenu();
  modelChanged();
}

void HostWindow::setCursor(ModelPosition cursor) {
  model_.cursorX = cursor.x;
  model_.cursorY = cursor.y;
  model_.cursorZ = cursor.z;
  modelChanged();
}

void HostWindow::onClick(int x, int y) {
  for (const ViewProjection& view : views_) {
    if (view.contains({x, y})) {
      setCursor(view.toModel({x, y}, model_.cursor()));
      return;
    }
  }
}

void HostWindow::modelChanged() {
  if (window_ == nullptr) return;
  SetWindowTextW(window_, (std::wstring(windowTitle) + L" - " + statusText()).c_str());
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

void HostWindow::updateMenu() {
  for (std::size_t i = 0; i < referenceLengths.size(); ++i) {
    const UINT state = referenceLengths[i] == model_.referenceLength ? MF_CHECKED : MF_UNCHECKED;
    CheckMenuItem(referenceMenu_, static_cast<UINT>(commandReferenceFirst) + static_cast<UINT>(i),
                  MF_BYCOMMAND | state);
  }
}

std::wstring HostWindow::statusText() const {
  return L"Vertices: " + std::to_wstring(model_.vertexCount) + L"    Edges: " +
         std::to_wstring(model_.edgeCount);
}

std::array<PixelRect, 3> HostWindow::viewFrames(const RECT& client) const {
  const int width = client.right / 2;
  const int height = (client.bottom - statusHeight) / 2;
  return {PixelRect{0, 0, width, height},                            // top, above the front view
          PixelRect{0, height, width, height},                       // front
          PixelRect{width, height, client.right - width, height}};  // side, right of the front view
}

void HostWindow::paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ previousFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const ModelBounds bounds = model_.bounds();
  views_ = fitViews(bounds, model_.cursor(), viewFrames(client),
                    std::max(model_.referenceLength / 2, 1.0), viewMargin);
  paintView(dc, views_[0], L"Top (X right, Y up)");
  paintView(dc, views_[1], L"Front (X right, Z up)");
  paintView(dc, views_[2], L"Side (Y right, Z up)");
  const RECT information{client.right / 2, 0, client.right, views_[1].frame.top};
  paintInformation(dc, information);

  RECT status{0, client.bottom - statusHeight, client.right, client.bottom};
  FillRect(dc, &status, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &status, BDR_SUNKENOUTER, BF_RECT);
  RECT text = status;
  text.left += 8;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  std::wstring line = statusText() + L"    Cursor: " + positionText(model_.cursor()) +
                      L"    Reference length: " + number(model_.referenceLength);
  DrawTextW(dc, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(dc, previousFont);
}

void HostWindow::paintView(HDC dc, const ViewProjection& view, const wchar_t* title) {
  const PixelRect& f = view.frame;
  RECT frame{f.left + 2, f.top + 2, f.left + f.width - 2, f.top + f.height - 2};
  FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2);

  // The grid shows the reference length, the unit the dialog's ratios multiply.
  double spacing = model_.referenceLength > 0 ? model_.referenceLength : 1.0;
  while (spacing * view.scale < 12) spacing *= 10;
  while (spacing * view.scale > 120) spacing /= 10;
  HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(232, 232, 240));
  HPEN axisPen = CreatePen(PS_SOLID, 1, RGB(170, 170, 190));
  HGDIOBJ previousPen = SelectObject(dc, gridPen);
  const double halfWidth = f.width / 2.0 / view.scale, halfHeight = f.height / 2.0 / view.scale;
  const ViewAxes axes = axesOf(view.kind);
  const auto place = [&](double h, double v) {
    std::array<double, 3> p{0, 0, 0};
    p[static_cast<std::size_t>(axes.horizontal)] = h;
    p[static_cast<std::size_t>(axes.vertical)] = v;
    return view.toPixel({static_cast<std::int32_t>(std::lround(p[0])),
                         static_cast<std::int32_t>(std::lround(p[1])),
                         static_cast<std::int32_t>(std::lround(p[2]))});
  };
  const double h0 = view.centerHorizontal - halfWidth, h1 = view.centerHorizontal + halfWidth;
  const double v0 = view.centerVertical - halfHeight, v1 = view.centerVertical + halfHeight;
  for (double h = std::floor(h0 / spacing) * spacing; h <= h1; h += spacing) {
    SelectObject(dc, h == 0 ? axisPen : gridPen);
    line(dc, place(h, v0), place(h, v1));
  }
  for (double v = std::floor(v0 / spacing) * spacing; v <= v1; v += spacing) {
    SelectObject(dc, v == 0 ? axisPen : gridPen);
    line(dc, place(h0, v), place(h1, v));
  }

  HPEN oldPathPen = CreatePen(PS_SOLID, 1, RGB(40, 70, 160));
  HPEN newPathPen = CreatePen(PS_SOLID, 2, RGB(0, 120, 60));
  for (const ModelEdge& edge : model_.edges()) {
    const bool newest = lastPathStart_ >= 0 && edge.first >= lastPathStart_;
    SelectObject(dc, newest ? newPathPen : oldPathPen);
    line(dc, view.toPixel(model_.position(edge.first)), view.toPixel(model_.position(edge.second)));
  }
  HBRUSH vertexBrush = CreateSolidBrush(RGB(20, 20, 20));
  for (std::int32_t i = 0; i < model_.vertexCount; ++i) {
    const PixelPoint p = view.toPixel(model_.position(i));
    RECT dot{p.x - 2, p.y - 2, p.x + 3, p.y + 3};
    FillRect(dc, &dot, vertexBrush);
  }

  // The 3D cursor: a red cross with a ring, where the next path starts.
  HPEN cursorPen = CreatePen(PS_SOLID, 2, RGB(210, 30, 30));
  SelectObject(dc, cursorPen);
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const PixelPoint c = view.toPixel(model_.cursor());
  Ellipse(dc, c.x - 7, c.y - 7, c.x + 8, c.y + 8);
  line(dc, {c.x - 12, c.y}, {c.x + 13, c.y});
  line(dc, {c.x, c.y - 12}, {c.x, c.y + 13});
  SelectObject(dc, previousBrush);

  SetTextColor(dc, RGB(60, 60, 60));
  TextOutW(dc, frame.left + 6, frame.top + 4, title, static_cast<int>(wcslen(title)));
  SelectObject(dc, previousPen);
  for (HPEN pen : {gridPen, axisPen, oldPathPen, newPathPen, cursorPen}) DeleteObject(pen);
  DeleteObject(vertexBrush);
  RestoreDC(dc, saved);
}

void HostWindow::paintInformation(HDC dc, const RECT& area) {
  RECT text{area.left + 12, area.top + 10, area.right - 10, area.bottom - 6};
  std::wstring info = L"Plug-in: ";
  info += plugin_ ? plugin_->path() : L"none. " + pluginProblem_;
  info += L"\n\nPlug-in > Make Random Path... (Ctrl+R) adds a path at the 3D cursor.\n";
  info += L"Click or drag in a view to place the cursor.\n";
  info += L"Model > Reference length sets what the ratios multiply.\n\n";
  info += L"Bounds: " + describeBounds(model_.bounds()) + L"\n";
  info += L"Undo steps: " + std::to_wstring(model_.undoDepth()) + L"\n";
  if (!lastPathSummary_.empty()) info += lastPathSummary_ + L"\n";
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, info.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
