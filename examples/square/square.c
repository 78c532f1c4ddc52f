/*
 * Square at Cursor: an example plug-in of the host contract, in plain C.
 *
 * Its command asks for a side length in a dialog of its own and adds a square at the host's 3D
 * cursor: four vertices in the plane of the first two axes (R/L and F/B), joined by four edges.
 * It needs nothing but <windows.h> and the contract's header, host_contract.h, and keeps every
 * rule of it; the comments say why where the reason is easy to miss. The README's "Writing a
 * plug-in of your own" builds it into a DLL that needs only Windows' own libraries.
 */
#include <windows.h>

#include "host_contract.h"
#include "square_ids.h"

/* The side the dialog offers, and the largest it takes. */
#define DEFAULT_SIDE 100
#define LARGEST_SIDE 1000000

/* The library's own instance, as the loader gives it at attach: the dialog template is among
   its resources. */
static HINSTANCE pluginInstance;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) pluginInstance = instance;
  return TRUE;
}

/* ---- The dialog ----------------------------------------------------------------------------- */

/* Where the confirmed side goes travels in the dialog call's lParam and is kept in the dialog's
   user data: the plug-in keeps no state of its own across calls. */
static INT_PTR CALLBACK sideDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SendDlgItemMessageW(dialog, IDC_SIDE, EM_LIMITTEXT, 7, 0);
    SetDlgItemInt(dialog, IDC_SIDE, DEFAULT_SIDE, FALSE);
    return TRUE; /* the focus goes to the field, the first control that takes it */
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    BOOL read = FALSE;
    const UINT side = GetDlgItemInt(dialog, IDC_SIDE, &read, FALSE);
    if (!read || side < 1 || side > LARGEST_SIDE) {
      MessageBoxW(dialog, L"Type the side as a whole number of model units, from 1 to 1000000.",
                  L"Square at Cursor", MB_OK | MB_ICONEXCLAMATION);
      SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDC_SIDE), TRUE);
      return TRUE;
    }
    *(int32_t*)GetWindowLongPtrW(dialog, DWLP_USER) = (int32_t)side;
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) { /* Cancel, Escape and the close box */
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

/* Nonzero when the user confirmed a side. Anything but OK counts as a cancel: Cancel, a dialog
   that could not be made (-1), or one that ended with its owner window (0). */
static int askSide(HWND owner, int32_t* side) {
  /* Over the dialog the system shows the cursor of the control under the pointer, an I-beam
     over the field, and leaves it shown when the dialog has gone: the host's goes back. */
  const HCURSOR hostCursor = GetCursor();
  const INT_PTR answer = DialogBoxParamW(pluginInstance, MAKEINTRESOURCEW(IDD_SQUARE), owner,
                                         sideDialog, (LPARAM)side);
  SetCursor(hostCursor);
  return answer == IDOK;
}

/* ---- The host's model ----------------------------------------------------------------------- */

/* The counts the plug-in's own calls should have left in the host's model. */
typedef struct Counts {
  int32_t vertices;
  int32_t edges;
} Counts;

/* Whether the host did what it was asked. The counts and the array's address are read through
   the record after every host call: any call may move the array, and a host may refuse an
   append (its count stays). A host that shows anything else than expected refused, or lost track
   of its model: it gets no further call, only the notification if its model changed. */
static int hostAsExpected(const HostInterface* host, const Counts* expected) {
  return *host->vertexCount == expected->vertices && *host->edgeCount == expected->edges &&
         (expected->vertices == 0 || *host->vertexList != NULL);
}

static int addVertex(const HostInterface* host, Counts* expected, int32_t x, int32_t y, int32_t z) {
  HostVertex* vertex;
  /* A count at the top of the 32-bit range takes no more: one more would overflow it, which is
     undefined in C, and wrap to a total no host can reserve. */
  if (expected->vertices == INT32_MAX) return 0;
  /* Exactly one more, right before the append; the host may move the array to make room. */
  host->reserveVertices(*host->vertexCount + 1);
  if (!hostAsExpected(host, expected)) return 0;
  host->appendVertex();
  ++expected->vertices;
  if (!hostAsExpected(host, expected)) return 0;
  /* The address as it is now, after the last host call. The new vertex is the last one, and of
     it only the three position words are the plug-in's to write. */
  vertex = *host->vertexList + (*host->vertexCount - 1);
  vertex->positionX = x;
  vertex->positionY = y;
  vertex->positionZ = z;
  return 1;
}

static int addEdge(const HostInterface* host, Counts* expected, int32_t first, int32_t second) {
  if (expected->edges == INT32_MAX) return 0;
  host->reserveEdges(*host->edgeCount + 1);
  if (!hostAsExpected(host, expected)) return 0;
  host->appendEdge(first, second);
  ++expected->edges;
  return hostAsExpected(host, expected);
}

/* `from` moved by `side` toward the larger coordinates, or toward the smaller ones near the top
   of the 32-bit range: the cursor may lie anywhere in it, and a signed overflow is undefined. */
static int32_t offset(int32_t from, int32_t side) {
  return from <= INT32_MAX - side ? from + side : from - side;
}

/* Stops at the first call the host did not carry out as asked. */
static void addSquare(const HostInterface* host, Counts* expected, int32_t side) {
  const int32_t x0 = *host->cursorX, y0 = *host->cursorY, z = *host->cursorZ;
  const int32_t x1 = offset(x0, side), y1 = offset(y0, side);
  const int32_t cornerX[4] = {x0, x1, x1, x0};
  const int32_t cornerY[4] = {y0, y0, y1, y1};
  const int32_t first = expected->vertices; /* the index the first corner gets */
  int32_t i;
  for (i = 0; i < 4; ++i) {
    if (!addVertex(host, expected, cornerX[i], cornerY[i], z)) return;
  }
  /* Only now do all four corners exist, as an edge's two vertices must. */
  for (i = 0; i < 4; ++i) {
    if (!addEdge(host, expected, first + i, first + (i + 1) % 4)) return;
  }
}

/* ---- The entry ------------------------------------------------------------------------------ */

/* Exported as `_Xmodeler`, caller-cleans (VAGREL_CALL). Of the host thread's state only the
   cursor changes during the call (see askSide); the plug-in sets no floating-point mode, locale,
   folder or window procedure, so it has nothing else to put back. It makes no window that
   outlives the dialog and allocates nothing. */
__declspec(dllexport) XmodelerResult VAGREL_CALL
    _Xmodeler(HostWindowHandle window, int32_t ignored, HostInterface* host) {
  Counts before, expected;
  int32_t side;
  int changed;
  (void)ignored;
  if (host == NULL) return 0; /* nothing to add to */
  /* A cancel asks the host for nothing and answers false. */
  if (!askSide(window, &side)) return 0;
  before.vertices = *host->vertexCount;
  before.edges = *host->edgeCount;
  expected = before;
  /* A host that calls with vertices but no array has lost its model: it gets no call at all. */
  if (hostAsExpected(host, &expected)) addSquare(host, &expected, side);
  /* The counts, not the calls made, say whether the model changed: a host that refused the
     first vertex has nothing to be told, and one that added more than it was asked for has.
     Told once, after the last append; the result says the same. */
  changed = *host->vertexCount != before.vertices || *host->edgeCount != before.edges;
  if (changed) host->notifyModelChanged();
  return changed ? 1 : 0;
}
