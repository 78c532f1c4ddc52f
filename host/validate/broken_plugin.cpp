// Deliberately broken plug-ins, built only to prove that the validator's verdicts can fail.
// Each shows a dialog like the real one (same title, fields, defaults and keys), makes the
// path the way the real one does, and has exactly one fault, chosen when it is compiled:
// BROKEN_CRASH, BROKEN_HANG, BROKEN_WRITE_PAST, BROKEN_NOTIFY_TWICE or BROKEN_CALLEE_CLEANS.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <vector>

#include "plugin/host_interface.h"

namespace {

// Four 16-byte buffers for the edit texts: the vertex total first, then three range fractions.
// They are shared by the entry, which resets them before each dialog, and by the dialog procedure.
// Sixteen bytes hold the 15 characters that EM_LIMITTEXT allows plus the terminator.
char texts[4][16] = {"10", "0.10", "0.10", "0.10"};
// These are the control ids of the four edits, matched to texts by index; runDialog gives its edit
// items the same ids.
const int ids[4] = {101, 110, 111, 112};

// An in-memory dialog template: the words of DLGTEMPLATE and its items, aligned as required.
class TemplateWriter {
 public:
  void word(WORD w) { words_.push_back(w); }
  // Writes the low word first, so the vector holds the DWORD in the little-endian layout that the
  // template format expects.
  void dword(DWORD d) {
    word(LOWORD(d));
    word(HIWORD(d));
  }
  void text(const wchar_t* s) {
    // Writes each wchar_t as one 16-bit WORD and ends with a zero WORD, the string form a dialog
    // template uses.
    for (; *s != 0; ++s) word(static_cast<WORD>(*s));
    word(0);
  }
  // The vector counts WORDs, so an odd count means the next item would start on a 2-byte boundary,
  // while each dialog item must start on a DWORD boundary.
  void align() {
    if (words_.size() % 2 != 0) word(0);
  }
  // Writes one item: its style, a zero extended style, its position and size in dialog units, and
  // its id. Then 0xFFFF followed by a predefined class atom (0x0080 button, 0x0081 edit), the
  // caption, and a zero WORD for no creation data.
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom, const wchar_t* caption) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(id);
    word(0xFFFF);
    word(classAtom);
    text(caption);
    word(0);
  }
  // The pointer is valid only while the writer lives and nothing more is appended, since push_back
  // may reallocate the vector.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

// OK copies each edit back into texts, and Cancel leaves texts unchanged. The id passed to
// EndDialog is what runDialog returns.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    for (int i = 0; i < 4; ++i) {
      SendDlgItemMessageA(dialog, ids[i], EM_LIMITTEXT, 15, 0);
      SetDlgItemTextA(dialog, ids[i], texts[i]);
    }
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK) {
      for (int i = 0; i < 4; ++i) GetDlgItemTextA(dialog, ids[i], texts[i], 16);
    }
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR runDialog(HWND owner) {
  TemplateWriter t;
  t.dword(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | DS_SETFONT);
  t.dword(0);
  // Sets the item count, which must equal the six item calls below. The zeros that follow are the
  // dialog's x and y, then the 175 by 100 size, then no menu and the default window class.
  t.word(6);
  t.word(0);
  t.word(0);
  t.word(175);
  t.word(100);
  t.word(0);
  t.word(0);
  t.text(L"Make Random Path");
  // This point size and the typeface after it are present only because the style includes
  // DS_SETFONT.
  t.word(9);
  t.text(L"MS Shell Dlg");
  t.item(ES_NUMBER | WS_BORDER | WS_TABSTOP, 56, 24, 40, 12, 101, 0x0081, L"");
  t.item(ES_CENTER | WS_BORDER | WS_TABSTOP, 8, 76, 44, 12, 110, 0x0081, L"");
  t.item(ES_CENTER | WS_BORDER | WS_TABSTOP, 66, 76, 43, 12, 111, 0x0081, L"");
  t.item(ES_CENTER | WS_BORDER | WS_TABSTOP, 124, 76, 44, 12, 112, 0x0081, L"");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 116, 12, 50, 14, IDOK, 0x0080, L"OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 116, 32, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  return DialogBoxIndirectParamW(nullptr, t.get(), owner, dialogProcedure, 0);
}

}  // namespace

#if defined(BROKEN_CALLEE_CLEANS)
#define ENTRY_CONVENTION __stdcall  // removes its own arguments from the caller's stack
#else
#define ENTRY_CONVENTION VAGREL_CALL
#endif

extern "C" __declspec(dllexport) bool ENTRY_CONVENTION _Xmodeler(HWND window, std::int32_t, HostInterface* host) {
#if defined(BROKEN_CRASH)
  volatile std::uintptr_t nowhere = 16;  // through a variable, so the compiler keeps the store
  *reinterpret_cast<volatile std::int32_t*>(nowhere) = 1;
#endif
#if defined(BROKEN_HANG)
  for (;;) Sleep(100);
#endif
  lstrcpyA(texts[0], "10");
  for (int i = 1; i < 4; ++i) lstrcpyA(texts[i], "0.10");
  // Anything but OK, such as cancel, close or a dialog that fails to show, returns false before
  // the host is touched.
  if (runDialog(window) != IDOK) return false;
  // atoi gives 0 for empty or non-numeric text, and the loop below still runs once for 0 or a
  // negative total, placing a single vertex at the cursor.
  const int total = std::atoi(texts[0]);
  std::int32_t ranges[3];
  // Each range is the fraction times the reference length, truncated toward zero. For example,
  // "0.10" with a reference length of 1000 gives 100.
  for (int i = 0; i < 3; ++i) ranges[i] = static_cast<std::int32_t>(std::atof(texts[i + 1]) * *host->referenceLength);
  std::uint64_t state = static_cast<std::uint32_t>(std::time(nullptr));
  for (int n = 0; n < (total > 1 ? total : 1); ++n) {
    std::int32_t offsets[3] = {0, 0, 0};
    for (int axis = 0; n > 0 && axis < 3; ++axis) {
      if (ranges[axis] == 0) continue;
      state = state * 0x0000015A00004E35ULL + 1U;
      // Takes bits 32 to 62 of the state, then reduces them modulo 2·range and subtracts range.
      // With a range of 100 the remainder is 0..199, so the offset is -100..99. Axes with a zero
      // range are skipped above, which keeps the modulus nonzero.
      offsets[axis] = static_cast<std::int32_t>((state >> 32) & 0x7FFFFFFF) % (2 * ranges[axis]) - ranges[axis];
    }
    host->reserveVertices(*host->vertexCount + 1);
    host->appendVertex();
    // The count and the list are read only after the reserve and append calls, because the vertex
    // array may move on either call.
    const std::int32_t count = *host->vertexCount;
    HostVertex* array = *host->vertexList;
    HostVertex& v = array[count - 1];
    v.positionX = n == 0 ? *host->cursorX : array[count - 2].positionX + offsets[0];
    v.positionY = n == 0 ? *host->cursorY : array[count - 2].positionY + offsets[1];
    v.positionZ = n == 0 ? *host->cursorZ : array[count - 2].positionZ + offsets[2];
#if defined(BROKEN_WRITE_PAST)
    array[count].positionX = v.positionX;  // one element past the array's end
#endif
    if (n > 0) {
      host->reserveEdges(*host->edgeCount + 1);
      // The edge joins the previous vertex, count-2, to the one just added, count-1.
      host->appendEdge(*host->vertexCount - 2, *host->vertexCount - 1);
    }
  }
  host->notifyModelChanged();
#if defined(BROKEN_NOTIFY_TWICE)
  host->notifyModelChanged();
#endif
  return true;
}
