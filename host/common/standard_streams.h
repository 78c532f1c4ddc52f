// The C library's text mode writes "\r\n" for every "\n" a program prints, on Windows and under
// Wine alike. The tools' lines are read by scripts as often as by people: a script that takes the
// last word of a line would take the "\r" with it, and a Windows console starts the next line at
// its first column on "\n" alone. So standard output and standard error take the lines as they
// are printed.
//
// And a console shows the bytes it is given in its own code page, which is not UTF-8: a path
// with letters beyond ASCII, printed as our UTF-8 texts hold it, would not read as typed there.
#pragma once

#include <string>

void printLinesAsWritten();

enum class StandardStream { output, error };

// Writes `utf8` straight to the stream's handle, past the C library's buffer: to a console in
// wide characters, which it shows as they are; to a file or a pipe as the UTF-8 bytes.
void writeStandard(StandardStream stream, const std::string& utf8);
