// One word of a command that a program prints for its user to run again, quoted as the shell
// that reads it back needs: a POSIX shell (the scripts' commands on Linux) or Windows' command
// prompt (a program's own command line there). Texts are UTF-8. Portable.
#pragma once

#include <string>

// Quoted when it holds anything but plain characters: 'a b', and 'it'\''s' for a quote.
inline std::string shellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.,_/:=") ==
          std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Quoted when the command prompt or a program's reading of its command line would split it or
// take a character as its own: "plug ins\a.dll". Inside the quotes a backslash is plain unless
// it stands before a quote, so the backslashes there are doubled ("C:\dir\\").
inline std::string windowsWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"&|<>^()%!,;=") == std::string::npos) return word;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}
