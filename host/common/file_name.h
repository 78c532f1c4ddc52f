// The parts of a path as text, for both separators Windows takes: one copy for every program
// that names a file or a module by its last part. Portable.
#pragma once

#include <string>

// "vagrel.dll" of "C:\\plug-ins\\vagrel.dll"; the whole text when it has no separator.
template <typename Char>
std::basic_string<Char> fileNameOf(const std::basic_string<Char>& path) {
  const Char separators[] = {Char('\\'), Char('/'), Char(0)};
  return path.substr(path.find_last_of(separators) + 1);
}

// "C:\\plug-ins\\" of "C:\\plug-ins\\vagrel.dll", the separator kept; empty when it has none.
template <typename Char>
std::basic_string<Char> folderOf(const std::basic_string<Char>& path) {
  const Char separators[] = {Char('\\'), Char('/'), Char(0)};
  const std::size_t last = path.find_last_of(separators);
  return last == std::basic_string<Char>::npos ? std::basic_string<Char>()
                                               : path.substr(0, last + 1);
}
