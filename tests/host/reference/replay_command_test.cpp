#include "host/reference/replay_command.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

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

// The words a program started at a Windows prompt reads from its command line, by the C
// run-time's rules: a quotation mark opens and closes a quoted part, 2n backslashes before one are
// n backslashes, 2n + 1 are n and a literal mark; elsewhere a backslash is itself.
std::vector<std::string> windowsWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::size_t backslashes = 0;
    while (i < line.size() && line[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i < line.size() && line[i] == '"') {
      word.append(backslashes / 2, '\\');
      inWord = true;
      if (backslashes % 2 == 1) {
        word += '"';
      } else {
        quoted = !quoted;
      }
      continue;
    }
    word.append(backslashes, '\\');
    if (backslashes > 0) inWord = true;
    if (i == line.size()) break;
    if (line[i] == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += line[i];
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The host, handed the words of `command` after its program, as the run it replays.
HostArguments readBack(const std::string& command, const std::string& program, bool windows) {
  EXPECT_EQ(command.rfind(program + " ", 0), 0u) << command;
  const std::string rest = command.substr(program.size() + 1);
  const std::vector<std::string> words = windows ? windowsWords(rest) : shellWords(rest);
  HostArguments read;
  EXPECT_EQ(readHostArguments(words, read), "") << command;
  return read;
}

}  // namespace

// The command, read back by the host as the shell hands it its words, asks for the same run.
TEST(ReplayCommand, TheHostReadsBackTheRunItWasMadeFrom) {
  HostArguments made;
  made.plugin = "my plug-ins/it's.dll";
  made.run.outFolder = "runs/with space";
  made.run.outGiven = true;
  ReplayedRun run;
  run.vagrelTexts = {"12", " 1,5", "", "-0.29"};
  run.referenceLength = 0.1;
  run.cursor = {-2147483647 - 1, 0, 7};
  run.clockSecond = 5000000000;
  const HostArguments read = readBack(replayCommand(made, run), "bash scripts/run.sh", false);
  EXPECT_EQ(read.plugin, made.plugin);
  EXPECT_TRUE(read.headless);
  const int ids[] = {VAGREL_EDIT_VERTEX_TOTAL, VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y,
                     VAGREL_EDIT_RATIO_Z};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_NE(read.run.typedFor(ids[i]), nullptr) << i;
    EXPECT_EQ(read.run.typedFor(ids[i])->text, (*run.vagrelTexts)[i]);
  }
  EXPECT_EQ(read.referenceLength, run.referenceLength);
  EXPECT_EQ(read.cursor, run.cursor);
  EXPECT_EQ(read.run.clockSecond, run.clockSecond);
  EXPECT_EQ(read.run.outFolder, made.run.outFolder);
  EXPECT_FALSE(read.run.cancel);
}

// Another plug-in's run is replayed with the texts given to its fields, its cancel, and the clock
// second only where it read one; at a Windows prompt with the program and the paths as typed.
TEST(ReplayCommand, AnotherPluginsRunIsReplayedWithItsTypedTexts) {
  HostArguments made;
  made.plugin = "Mes essais\\Ölfeld ü\\square.dll";
  ASSERT_EQ(
      readHostArguments({"--headless", "--type", "101=2 5", "--type", "7=", "--cancel"}, made), "");
  ReplayedRun run;
  run.referenceLength = 100;
  for (const bool windows : {false, true}) {
    made.runScript = windows ? "" : "../vagrel/scripts/run.sh";
    made.programTyped = windows ? "C:\\Host Tools\\vagrel-host.exe" : "";
    const std::string command = replayCommand(made, run);
    EXPECT_EQ(command.find("--clock-second"), std::string::npos) << command;
    EXPECT_EQ(command.find("--vertices"), std::string::npos) << command;
    const std::string program =
        windows ? "\"C:\\Host Tools\\vagrel-host.exe\"" : "bash ../vagrel/scripts/run.sh";
    const HostArguments read = readBack(command, program, windows);
    EXPECT_EQ(read.plugin, made.plugin) << command;
    ASSERT_EQ(read.run.typed.size(), 2u) << command;
    EXPECT_EQ(read.run.typed[0].controlId, 101);
    EXPECT_EQ(read.run.typed[0].text, "2 5");
    EXPECT_EQ(read.run.typed[1].controlId, 7);
    EXPECT_EQ(read.run.typed[1].text, "");
    EXPECT_TRUE(read.run.cancel);
    EXPECT_FALSE(read.run.outGiven);
  }
}
