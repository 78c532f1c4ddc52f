/*
 * Checks how shellWord and windowsWord quote one argument for a POSIX shell and for the Windows
 * command prompt, leaving a word bare when it would be read back unchanged.
 */
#include "host/common/command_words.h"

#include <gtest/gtest.h>

#include <string>

// Inside single quotes nothing is special, so a quote in the word closes the quoting, adds an
// escaped quote and reopens; the empty word and a non-ASCII word are quoted too.
TEST(CommandWords, AShellWordIsQuotedOnlyWhenAShellWouldReadItOtherwise) {
  const struct {
    std::string word;
    std::string shown;
  } cases[] = {
      {"0.10", "0.10"},     {"-1e10", "-1e10"}, {"out/run_1", "out/run_1"},
      {"", "''"},           {"a b", "'a b'"},   {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"}, {"*", "'*'"},       {"Ölfeld", "'Ölfeld'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shellWord(c.word), c.shown) << c.word;
}

// What the command prompt and a program's reading of its command line (CommandLineToArgvW, the
// C run-time's) give back: the word itself.
TEST(CommandWords, AWindowsWordIsQuotedOnlyWhereTheCommandPromptWouldSplitOrTakeIt) {
  // Backslashes stay single unless a quote follows them; there they double: two before a quote
  // become five, four for themselves and one to escape the quote.
  const struct {
    std::string word;
    std::string shown;
  } cases[] = {
      {"square.dll", "square.dll"},
      {"C:\\plug-ins\\Ünïcødé\\square.dll", "C:\\plug-ins\\Ünïcødé\\square.dll"},
      {"plug ins\\square.dll", "\"plug ins\\square.dll\""},
      {"", "\"\""},
      {"a&b", "\"a&b\""},
      {"50%", "\"50%\""},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsWord(c.word), c.shown) << c.word;
}
