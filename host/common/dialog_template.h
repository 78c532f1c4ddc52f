// A dialog template built in memory, for a dialog made with DialogBoxIndirectParam: the words
// of DLGTEMPLATE, then each item on a four-byte boundary. Fixed storage and nothing of the C++
// run-time library, so that plug-ins built without it can use it too.
#pragma once

#include <windows.h>

#include <cstddef>

class DialogTemplate {
 public:
  // Standard dialog class, no menu; `style` gets DS_SETFONT, the font is `fontFace` at `points`.
  DialogTemplate(DWORD style, WORD items, short width, short height, const wchar_t* title,
                 WORD points, const wchar_t* fontFace) {
    dword(style | DS_SETFONT);
    dword(0);
    word(items);
    word(0);
    word(0);
    word(static_cast<WORD>(width));
    word(static_cast<WORD>(height));
    word(0);
    word(0);
    text(title);
    word(points);
    text(fontFace);
  }

  // One control of a predefined class (0x80 button, 0x81 edit, 0x82 static), made visible.
  void item(DWORD style, short x, short y, short width, short height, WORD id, WORD classAtom,
            const wchar_t* caption) {
    if (size_ % 2 != 0) word(0);
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(width));
    word(static_cast<WORD>(height));
    word(id);
    word(0xFFFF);
    word(classAtom);
    text(caption);
    word(0);  // no creation data
  }

  // Null when the template did not fit its storage.
  const DLGTEMPLATE* get() const {
    return overflow_ ? nullptr : reinterpret_cast<const DLGTEMPLATE*>(words_);
  }

 private:
  void word(WORD value) {
    if (size_ == sizeof words_ / sizeof words_[0]) {
      overflow_ = true;
      return;
    }
    words_[size_++] = value;
  }
  void dword(DWORD value) {
    word(LOWORD(value));
    word(HIWORD(value));
  }
  void text(const wchar_t* value) {
    for (; *value != L'\0'; ++value) word(static_cast<WORD>(*value));
    word(0);
  }

  alignas(DWORD) WORD words_[1024];
  std::size_t size_ = 0;
  bool overflow_ = false;
};
