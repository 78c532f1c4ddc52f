// The C library's text mode writes "\r\n" for every "\n" a program prints, on Windows and under
// Wine alike. The tools' lines are read by scripts as often as by people: a script that takes the
// last word of a line would take the "\r" with it, and a Windows console starts the next line at
// its first column on "\n" alone. So standard output and standard error take the lines as they
// are printed.
#pragma once

void printLinesAsWritten();
