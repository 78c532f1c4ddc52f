/*
 * Keeps the C library from turning "\n" into "\r\n" on standard output and error, and writes UTF-8
 * text straight to their handles in a form the receiver reads as written.
 */
#include "host/common/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/common/text.h"

void printLinesAsWritten() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void writeStandard(StandardStream stream, const std::string& utf8) {
  const bool output = stream == StandardStream::output;
  // What was printed through the C library before comes first.
  std::fflush(output ? stdout : stderr);
  const HANDLE handle = GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  // GetConsoleMode succeeds only on a console handle; a file or a pipe fails it and gets the UTF-8
  // bytes unchanged.
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = widen(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}
