/*
 * Runs the reference host's window: one table of menu rows yields both the menu bar and the
 * keyboard accelerators, and Win32 messages are routed to commands, cursor drags, pans, wheel
 * zooms and painting. The constructor hooks the document's change callback, so every document
 * change flows through onDocumentChanged into refitting, menu state and a title and repaint, and
 * the destructor unhooks it. The camera, the three view projections computed from it, and the
 * fitted_ and fitPending_ flags are shared by fitting, resizing, dragging and zooming. Methods
 * that need the window check handle(), because the document may report changes before create has
 * made it.
 */
#include "host/reference/host_window.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <sstream>
#include <vector>

#include "host/common/clock_second.h"
#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/reference/number_prompt.h"

namespace {

const wchar_t windowClass[] = L"VagrelReferenceHost";
const wchar_t hostWindowTitle[] = L"Vagrel reference host";

// Ids run from 100 to 109 (referenceLengthMenu is 109), and the reference-length entries take 200
// to 205, so the two ranges stay apart only while fewer than a hundred commands precede
// commandReferenceFirst.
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
  referenceLengthMenu,          // not a command: the row of the submenu below
  commandReferenceFirst = 200,  // one per entry of referenceLengths
};

// Entry i is command 200 + i and is labelled by number(); updateMenu checks an entry only when it
// equals the model's reference length exactly, so a length outside this list leaves none checked.
constexpr std::array<double, 6> referenceLengths{1, 10, 100, 1000, 10000, 100000};
constexpr int windowLeft = 40, windowTop = 40;
constexpr int viewMargin = 28;
constexpr double zoomPerWheelNotch = 1.25;
const wchar_t unsavedQuestion[] = L"The model has changes that are not saved in an OBJ file.";

// A shortcut key; `control` with the Ctrl key held.
struct Shortcut {
  // A virtual-key code; 0 means no shortcut, and both buildMenu and buildAccelerators skip such
  // entries.
  WORD key = 0;
  bool control = false;
};

// The menu, row by row: each row's shortcuts become the window's accelerator table, and its text
// and the window's hints show the first of them, so that none of them can disagree.
struct MenuRow {
  const wchar_t* menu;
  int command;  // 0: a separator
  const wchar_t* text = nullptr;
  std::array<Shortcut, 2> shortcuts{};
};

// Rows of one menu must stay together: buildMenu opens a new popup whenever a row's menu name
// differs from the row before, so a name that came back later would make a second popup with the
// same title.
const MenuRow menuRows[] = {
    {L"&File", commandSaveObj, L"&Save as Wavefront OBJ...", {{{'S', true}}}},
    {L"&File", 0},
    {L"&File", commandExit, L"E&xit"},
    {L"&Edit", commandUndo, L"&Undo", {{{'Z', true}}}},
    {L"&Edit", commandRedo, L"&Redo", {{{'Y', true}}}},
    {L"&Edit", 0},
    {L"&Edit", commandClear, L"&Clear"},
    {L"&View", commandFit, L"&Fit", {{{'F', false}, {VK_HOME, false}}}},
    {L"&Model", referenceLengthMenu, L"&Reference length"},
    {L"&Model", commandCursorToOrigin, L"Cursor to &origin"},
    {L"&Plug-in", commandMakePath, L"&Make Random Path...", {{{'R', true}}}},
    {L"&Plug-in", commandReplay, L"&Replay at clock second..."},
};

// Any key but Home is shown as its code cast to a character, which reads right for letters: {'S',
// true} gives "Ctrl+S" and {'F', false} gives "F".
std::wstring keyName(Shortcut shortcut) {
  std::wstring name = shortcut.control ? L"Ctrl+" : L"";
  if (shortcut.key == VK_HOME) return name + L"Home";
  return name + static_cast<wchar_t>(shortcut.key);
}

// The first shortcut of the command's row, as the menu shows it.
std::wstring shortcutOf(int command) {
  // The first row with the command wins, and only its first shortcut is named, so Fit is shown as
  // "F" although Home works too; an unknown command gives an empty string.
  for (const MenuRow& row : menuRows) {
    if (row.command == command) return keyName(row.shortcuts[0]);
  }
  return {};
}

// Default stream formatting keeps six significant digits, so every entry of referenceLengths
// prints in full, 100000 included.
std::wstring number(double value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

HMENU buildMenu() {
  HMENU bar = CreateMenu();
  HMENU popup = nullptr;
  const wchar_t* current = nullptr;
  for (const MenuRow& row : menuRows) {
    // Names are compared as text, not as pointers, so equal literals stored at different addresses
    // still fall into one popup.
    if (current == nullptr || std::wstring(current) != row.menu) {
      popup = CreatePopupMenu();
      AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), row.menu);
      current = row.menu;
    }
    if (row.command == 0) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    } else if (row.command == referenceLengthMenu) {
      HMENU lengths = CreatePopupMenu();
      for (std::size_t i = 0; i < referenceLengths.size(); ++i) {
        // The submenu row has no command of its own; its items carry the ids 200 to 205.
        AppendMenuW(lengths, MF_STRING, static_cast<UINT_PTR>(commandReferenceFirst) + i,
                    number(referenceLengths[i]).c_str());
      }
      AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(lengths), row.text);
    } else {
      std::wstring text = row.text;
      // The tab puts the shortcut in the menu's right-hand column, the usual Win32 layout for
      // accelerator text.
      if (row.shortcuts[0].key != 0) text += L"\t" + keyName(row.shortcuts[0]);
      AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(row.command), text.c_str());
    }
  }
  return bar;
}

HACCEL buildAccelerators() {
  std::vector<ACCEL> table;
  for (const MenuRow& row : menuRows) {
    for (const Shortcut& shortcut : row.shortcuts) {
      if (shortcut.key == 0) continue;
      // FVIRTKEY makes the key a virtual-key code; without FCONTROL a row such as Fit fires on the
      // bare key, and Fit contributes two entries, F and Home, that both send commandFit.
      const BYTE flags = FVIRTKEY | (shortcut.control ? FCONTROL : 0);
      table.push_back({flags, shortcut.key, static_cast<WORD>(row.command)});
    }
  }
  return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so while the mouse is captured a pointer left of or
// above the client area gives negative coordinates rather than large ones.
PixelPoint pixelOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

HostWindow::HostWindow(HostDocument& document) : document_(document), model_(document.model()) {
  // From here on every document change reaches this window, including changes made before create,
  // when handle() is still null.
  document_.changed = [this](HostDocument::Change change) { onDocumentChanged(change); };
}

HostWindow::~HostWindow() {
  // Unhooked first, so the document cannot call back into a window that is being destroyed.
  document_.changed = nullptr;
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

// Bounds come first so that the fit has contents to frame, and the menu must exist before the
// window because createWindow attaches it; a fit that finds an empty client area stays pending
// until WM_SIZE.
bool HostWindow::create(int width, int height, int showCommand) {
  bounds_ = model_.bounds();
  menu_ = buildMenu();
  accelerators_ = buildAccelerators();
  const WindowClass kind{windowClass, LoadCursorW(nullptr, IDC_ARROW),
                         LoadIconW(nullptr, IDI_APPLICATION)};
  if (!createWindow(kind, hostWindowTitle, WS_OVERLAPPEDWINDOW,
                    {windowLeft, windowTop, windowLeft + width, windowTop + height}, nullptr,
                    menu_)) {
    return false;
  }
  fitViews();
  updateMenu();
  refresh();
  ShowWindow(handle(), showCommand);
  UpdateWindow(handle());
  return true;
}

int HostWindow::run() { return runMessageLoop(handle(), accelerators_); }

LRESULT HostWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Menu items and accelerators both arrive as WM_COMMAND with the id in the low word.
    case WM_COMMAND: onCommand(LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN: beginDrag(Drag::Cursor, pixelOf(lParam)); return 0;
    case WM_MBUTTONDOWN: beginDrag(Drag::Pan, pixelOf(lParam)); return 0;
    case WM_MOUSEMOVE: onMouseMove(pixelOf(lParam)); return 0;
    case WM_LBUTTONUP: endDrag(Drag::Cursor, pixelOf(lParam)); return 0;
    case WM_MBUTTONUP: endDrag(Drag::Pan, pixelOf(lParam)); return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window taking the capture; when it is another window the drag is dropped
      // without endDrag's final move.
      if (reinterpret_cast<HWND>(lParam) != handle()) drag_ = Drag::None;
      return 0;
    case WM_MOUSEWHEEL: {
      // Unlike the buttons' positions, the wheel's is on the screen.
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(handle(), &screen);
      onWheel({screen.x, screen.y}, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_SIZE:
      views_ = viewsOf(camera_, viewFrames());
      // The views are rebuilt from the unchanged camera first; a zoom or pan has cleared fitted_
      // in setCamera, so only fitted or pending views are fitted again.
      if (fitted_ || fitPending_) fitViews();
      painter_.viewsChanged();
      InvalidateRect(handle(), nullptr, FALSE);
      return 0;
    // Returning 1 reports the background as erased, so nothing is cleared underneath the back
    // buffer's picture.
    case WM_ERASEBKGND: return 1;  // painting covers the whole client area, through a back buffer
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle(), &ps);
      RECT client;
      GetClientRect(handle(), &client);
      const std::wstring info = information(), status = statusText();
      painter_.paint(dc, client, {model_, views_, info, status});
      EndPaint(handle(), &ps);
      return 0;
    }
    // Paints into the device context it is handed, with the same inputs as WM_PAINT but without
    // BeginPaint.
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(handle(), &client);
      const std::wstring info = information(), status = statusText();
      painter_.paint(reinterpret_cast<HDC>(wParam), client, {model_, views_, info, status});
      return 0;
    }
    // The close box goes through close(), so it asks about unsaved changes just as File > Exit
    // does.
    case WM_CLOSE: close(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return defaultHandling(message, wParam, lParam);
  }
}

void HostWindow::onCommand(int command) {
  switch (command) {
    case commandMakePath: makeRandomPath(false); return;
    case commandReplay: makeRandomPath(true); return;
    case commandUndo: stepThroughHistory(&HostDocument::undo); return;
    case commandRedo: stepThroughHistory(&HostDocument::redo); return;
    case commandClear: askToClear(); return;
    case commandSaveObj: askToSaveObj(); return;
    case commandExit: close(); return;
    case commandFit: fitViews(); return;
    case commandCursorToOrigin: document_.setCursor({}); return;
    default:
      // For example, 203 selects referenceLengths[3], which is 1000; any other unknown id is
      // ignored.
      if (command >= commandReferenceFirst &&
          command < commandReferenceFirst + static_cast<int>(referenceLengths.size())) {
        document_.setReferenceLength(
            referenceLengths[static_cast<std::size_t>(command - commandReferenceFirst)]);
      }
  }
}

// After every change of the document, including one the plug-in reports from inside its call:
// new contents fit the views and are drawn again. Inside the call nothing is painted, so that
// the call takes the plug-in's own time; the paint follows when the call returns.
void HostWindow::onDocumentChanged(HostDocument::Change change) {
  switch (change) {
    case HostDocument::Change::contents:
    // A change reported from inside the plug-in's call refits just as new contents do; refresh
    // then skips UpdateWindow until the call has returned.
    case HostDocument::Change::duringCall:
      bounds_ = model_.bounds();
      fitViews();
      painter_.viewsChanged();
      break;
    case HostDocument::Change::settings:
      painter_.viewsChanged();  // the grid follows the reference length
      break;
    case HostDocument::Change::cursor:
      // Drawn over the kept picture of the model at the next paint; nothing else changes.
      if (handle() != nullptr) InvalidateRect(handle(), nullptr, FALSE);
      return;
    // Nothing about the views changes; only the menu state and the title are updated below.
    case HostDocument::Change::state: break;
  }
  updateMenu();
  refresh();
}

void HostWindow::makeRandomPath(bool replay) {
  if (document_.plugin() == nullptr) {
    tell(asSentence(document_.pluginProblem()), L"No plug-in", MB_ICONWARNING);
    return;
  }
  std::optional<std::int64_t> second;
  if (replay) {
    // The prompt proposes the last second the plug-in read, or the current time when it has read
    // none.
    second = askWholeNumber(
        handle(), L"Replay at clock second",
        L"The plug-in's clock shows this second during the call, so that a path made then is "
        L"made again. Seconds since 1970-01-01 00:00:00 UTC, from " +
            std::to_wstring(earliestClockSecond) + L" to " + std::to_wstring(latestClockSecond) +
            L":",
        document_.lastSecondRead().value_or(static_cast<std::int64_t>(std::time(nullptr))),
        earliestClockSecond, latestClockSecond);
    if (!second) return;
  }
  const PluginCall call = document_.makeRandomPath(handle(), second);
  // Only three outcomes bring up a message: a call that was not made, a host memory shortfall, and
  // a contract breach.
  if (!call.made) {
    tell(
        L"The plug-in reads no clock that the host can set, so it cannot be shown a chosen "
        L"second.",
        L"Replay", MB_ICONWARNING);
  } else if (call.hostOutOfMemory()) {
    tell(asSentence(memoryShortfall(call)) +
             L"\n\nThe plug-in did nothing wrong. Undo takes the path away; a shorter path, or "
             L"fewer vertices in the model, fits.",
         L"Out of memory", MB_ICONWARNING);
  } else if (!call.hostCalls.breaches.empty()) {
    // Only the first recorded breach is shown, with its rule and what happened.
    const ContractBreach& first = call.hostCalls.breaches.front();
    tell(L"The plug-in broke the host contract: \"" + widen(first.rule) + L"\" (" +
             widen(first.what) + L").",
         L"Plug-in contract", MB_ICONWARNING);
  }
}

void HostWindow::stepThroughHistory(bool (HostDocument::*step)()) {
  try {
    (document_.*step)();
  } catch (const std::bad_alloc&) {
    tell(L"There is not enough memory for this step; the model stays as it is.", hostWindowTitle,
         MB_ICONERROR);
  }
}

void HostWindow::askToClear() {
  // Asks only when there are unsaved changes, and goes ahead only on OK.
  if (model_.unsavedChanges() &&
      tell(std::wstring(unsavedQuestion) + L"\n\nClear it anyway? Undo brings it back.", L"Clear",
           MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
    return;
  }
  document_.clear();
}

// True when the model was written.
bool HostWindow::askToSaveObj() {
  // The buffer holds the proposed name going in and receives the chosen path, up to MAX_PATH
  // characters.
  wchar_t path[MAX_PATH] = L"path.obj";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = handle();
  // The filter is pairs of strings separated by nulls; the explicit final \0 together with the
  // literal's own terminator ends the list.
  dialog.lpstrFilter = L"Wavefront OBJ (*.obj)\0*.obj\0All files\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"obj";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  // The common dialogs are loaded when the user first asks for one: loaded with the program,
  // they bring the display driver up before the program can tell Wine how to treat its windows.
  static const auto getSaveFileName = reinterpret_cast<BOOL(WINAPI*)(OPENFILENAMEW*)>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comdlg32.dll"), "GetSaveFileNameW")));
  // The pointer is looked up once per process; if the lookup fails, every save returns false,
  // which is also what cancelling returns, so mayDiscardChanges keeps the window open.
  if (getSaveFileName == nullptr || !getSaveFileName(&dialog)) return false;
  // saveObj returns an empty string on success and otherwise the reason, which is shown as a
  // sentence.
  if (const std::wstring problem = document_.saveObj(path); !problem.empty()) {
    tell(L"Could not write " + std::wstring(path) + L": " + problem + L".", L"Save as OBJ",
         MB_ICONERROR);
    return false;
  }
  return true;
}

// Exit and the window's close box: never from inside the plug-in's call, which still uses the
// window, and never past unsaved changes without asking.
void HostWindow::close() {
  if (document_.inPluginCall() || !mayDiscardChanges()) return;
  DestroyWindow(handle());
}

bool HostWindow::mayDiscardChanges() {
  if (!model_.unsavedChanges()) return true;
  switch (tell(std::wstring(unsavedQuestion) + L"\n\nSave them before closing?", hostWindowTitle,
               MB_YESNOCANCEL | MB_ICONWARNING)) {
    // The window closes after Yes only when the model was actually written.
    case IDYES: return askToSaveObj();
    case IDNO: return true;
    default: return false;
  }
}

int HostWindow::tell(const std::wstring& text, const wchar_t* title, UINT buttons) const {
  return MessageBoxW(handle(), text.c_str(), title, buttons);
}

void HostWindow::fitViews() {
  if (handle() == nullptr) return;
  RECT client;
  GetClientRect(handle(), &client);
  // A client area with no width or height, for instance while the window is minimized, leaves the
  // fit pending for the next WM_SIZE.
  fitPending_ = client.right <= 0 || client.bottom <= 0;
  if (fitPending_) return;
  setCamera(fitCamera(bounds_, model_.cursor(), viewFrames(),
                      std::max(model_.referenceLength / 2, 1.0), viewMargin));
  fitted_ = true;
}

void HostWindow::setCamera(const ViewCamera& camera) {
  // Every new camera clears fitted_; fitViews sets it again afterwards, so only a user's zoom or
  // pan leaves it false.
  fitted_ = false;
  // An unchanged camera skips rebuilding the views and repainting.
  if (camera == camera_) return;  // a pan that has not moved yet, a fit of fitted views
  camera_ = camera;
  views_ = viewsOf(camera_, viewFrames());
  painter_.viewsChanged();
  if (handle() != nullptr) InvalidateRect(handle(), nullptr, FALSE);
}

int HostWindow::viewAt(PixelPoint pixel) const {
  for (std::size_t k = 0; k < views_.size(); ++k) {
    // The first frame that contains the point wins; -1 covers the status line and the empty
    // top-right quarter.
    if (views_[k].contains(pixel)) return static_cast<int>(k);
  }
  return -1;
}

void HostWindow::beginDrag(Drag drag, PixelPoint pixel) {
  dragView_ = viewAt(pixel);
  // A press outside the three views starts no drag and takes no capture.
  if (dragView_ < 0) return;
  SetCapture(handle());  // the drag goes on where the pointer leaves the window
  drag_ = drag;
  dragStart_ = pixel;
  dragCamera_ = camera_;
  // Handles the press as a move at once, so a plain click places the cursor.
  onMouseMove(pixel);
}

void HostWindow::endDrag(Drag drag, PixelPoint pixel) {
  // A release of the other button is ignored, for example a left-button release during a
  // middle-button pan.
  if (drag_ != drag) return;
  onMouseMove(pixel);
  drag_ = Drag::None;
  if (GetCapture() == handle()) ReleaseCapture();
}

// A cursor drag keeps to the view it began in, even where the pointer leaves it; a pan moves
// the picture by the pointer's way from where the drag began.
void HostWindow::onMouseMove(PixelPoint pixel) {
  if (drag_ == Drag::None) return;
  // beginDrag returns before setting drag_ when no view was hit, so dragView_ is a valid index
  // here.
  const ViewProjection& view = views_[static_cast<std::size_t>(dragView_)];
  if (drag_ == Drag::Cursor) {
    document_.setCursor(view.toModel(pixel, model_.cursor()));
  } else if (pixel != dragStart_) {
    // The pan is recomputed from the camera and view at the start of the drag with the total
    // offset, so each move replaces the camera instead of adding to it.
    const ViewProjection start =
        viewsOf(dragCamera_, viewFrames())[static_cast<std::size_t>(dragView_)];
    setCamera(pannedBy(dragCamera_, start, pixel.x - dragStart_.x, pixel.y - dragStart_.y));
  }
}

void HostWindow::onWheel(PixelPoint pixel, int delta) {
  const int k = viewAt(pixel);
  // Zooming is ignored during a pan, because the next move rebuilds the camera from dragCamera_
  // and would throw the zoom away.
  if (k < 0 || drag_ == Drag::Pan) return;
  setCamera(zoomedAbout(camera_, views_[static_cast<std::size_t>(k)], pixel,
                        std::pow(zoomPerWheelNotch, delta / static_cast<double>(WHEEL_DELTA))));
}

void HostWindow::refresh() {
  if (handle() == nullptr) return;
  std::wstring title = std::wstring(hostWindowTitle) + L" - " + countsText();
  if (model_.unsavedChanges()) title += L" (unsaved)";
  SetWindowTextW(handle(), title.c_str());
  InvalidateRect(handle(), nullptr, FALSE);
  // Outside a plug-in call the window is painted at once; inside one the invalidated area waits
  // until the call returns.
  if (!document_.inPluginCall()) UpdateWindow(handle());
}

void HostWindow::updateMenu() {
  if (menu_ == nullptr) return;
  for (std::size_t i = 0; i < referenceLengths.size(); ++i) {
    const UINT state = referenceLengths[i] == model_.referenceLength ? MF_CHECKED : MF_UNCHECKED;
    CheckMenuItem(menu_, static_cast<UINT>(commandReferenceFirst) + static_cast<UINT>(i),
                  MF_BYCOMMAND | state);
  }
  const auto enable = [this](int command, bool enabled) {
    EnableMenuItem(menu_, static_cast<UINT>(command),
                   static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
  };
  enable(commandUndo, model_.undoDepth() > 0);
  enable(commandRedo, model_.redoDepth() > 0);
  // Clear is enabled only when the model holds at least one vertex or edge.
  enable(commandClear, model_.vertexCount > 0 || model_.edgeCount > 0);
}

std::wstring HostWindow::countsText() const {
  return L"Vertices: " + std::to_wstring(model_.vertexCount) + L"    Edges: " +
         std::to_wstring(model_.edgeCount);
}

std::wstring HostWindow::statusText() const {
  return countsText() + L"    Cursor: " + positionText(model_.cursor()) +
         L"    Reference length: " + number(model_.referenceLength);
}

std::wstring HostWindow::information() const {
  std::wstring info = L"Plug-in: ";
  const PluginLibrary* plugin = document_.plugin();
  info += plugin != nullptr ? plugin->name() : L"none: " + document_.pluginProblem();
  info += L"\n\nPlug-in > Make Random Path... (" + shortcutOf(commandMakePath) +
          L") adds a path at the 3D cursor.\n";
  info += L"Click or drag in a view to place the cursor. The wheel zooms, a middle drag pans, " +
          shortcutOf(commandFit) + L" fits the views to the model.\n";
  info += L"Model > Reference length sets what the ratios multiply.\n\n";
  info += L"Bounds: " + describeBounds(bounds_) + L"\n";
  info += L"Undo steps: " + std::to_wstring(model_.undoDepth()) + L"    Redo steps: " +
          std::to_wstring(model_.redoDepth()) + L"\n";
  if (const auto second = model_.newestClockSecond()) {
    info += L"Newest path (green): clock second " + std::to_wstring(*second) + L" (" +
            widen(utcText(*second)) + L")\n";
  }
  if (!document_.lastStep().empty()) info += document_.lastStep() + L"\n";
  return info;
}

std::array<PixelRect, 3> HostWindow::viewFrames() const {
  RECT client{};
  if (handle() != nullptr) GetClientRect(handle(), &client);
  // The client area is split into quarters below the status strip: a client 800 pixels wide gives
  // views 400 wide, and at 801 the side view takes the odd pixel and is 401 wide.
  const int width = client.right / 2;
  const int height = std::max<int>(0, client.bottom - WindowPainter::statusHeight) / 2;
  return {PixelRect{0, 0, width, height},                           // top, above the front view
          PixelRect{0, height, width, height},                      // front
          PixelRect{width, height, client.right - width, height}};  // side, right of the front view
}
