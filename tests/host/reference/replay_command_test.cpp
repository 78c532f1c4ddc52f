#include "host/reference/replay_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words a POSIX shell reads from a line of plain words and single-quoted ones, the only
// kinds shellWord makes; 'a'\''b' is one word.
std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false, escaped = false;
  for (char c : line) {
    if (escaped) {
      word += c;
      escaped = false;
    } else if (quoted) {
      if (c == '\'')
        quoted = false;
      else
        word += c;
    } else if (c == '\'' || c == '\\') {
      (c == '\'' ? quoted : escaped) = true;
      inWord = true;
    } else if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

TEST(ReplayCommand, AWordIsQuotedOnlyWhenAShellWouldReadItOtherwise) {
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

// The command, read back by the host as the shell hands it its words, asks for the same run.
TEST(ReplayCommand, TheHostReadsBackTheRunItWasMadeFrom) {
  HostArguments made;
  made.plugin = "my plug-ins/it's.dll";
  made.run.outFolder = "runs/with space";
  made.run.outGiven = true;
  const ReplayedRun run{{"12", " 1,5", "", "-0.29"}, 0.1, {-2147483647 - 1, 0, 7}, 5000000000};
  const std::string command = replayCommand(made, run);
  const std::string prefix = std::string(hostCommand) + " ";
  ASSERT_EQ(command.rfind(prefix, 0), 0u) << command;
  const std::vector<std::string> words = shellWords(command.substr(prefix.size()));
  HostArguments read;
  ASSERT_EQ(readHostArguments(words, read), "") << command;
  EXPECT_EQ(read.plugin, made.plugin);
  EXPECT_TRUE(read.headless);
  EXPECT_EQ(read.run.vertexText, run.texts[0]);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read.run.ratioTexts[i], run.texts[i + 1]);
  EXPECT_EQ(read.referenceLength, run.referenceLength);
  EXPECT_EQ(read.cursor, run.cursor);
  EXPECT_EQ(read.run.clockSecond, run.clockSecond);
  EXPECT_EQ(read.run.outFolder, made.run.outFolder);
}
