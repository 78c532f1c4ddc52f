/*
 * Drives readOptions with a small table of Option<Arguments> entries: a name, how many words
 * follow it, what those words must be, and a handler that stores them and returns whether they are
 * acceptable. Other words go to oneFile. The reader returns an empty string, or one sentence
 * naming the first problem. The tests check that a repeated option keeps its last value, how each
 * refusal is worded, and where parseWholeNumber sets its limits.
 */
#include "host/common/option_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Arguments {
  bool help = false;
  std::int64_t seed = 0;
  std::string pair;
  std::string file;
  std::string child;
};

// Only --child ends with false, and the --bogus case expects it to be left out of the listed
// options while it is still read.
const std::vector<Option<Arguments>> table = {
    {"--help", 0, "", [](const std::string*, Arguments& a) { return a.help = true; }},
    {"--seed", 1, "a whole number from 0 to 9",
     [](const std::string* v, Arguments& a) {
       // A refused word leaves a.seed untouched and returns false, and the reader then quotes the
       // word, as in not "10".
       const auto seed = parseWholeNumber(v[0], 0, 9);
       if (seed) a.seed = *seed;
       return seed.has_value();
     }},
    {"--pair", 2, "two words",
     [](const std::string* v, Arguments& a) {
       a.pair = v[0] + "+" + v[1];
       // Refusing two equal words lets the test see both quoted in the problem, as "x" "x".
       return v[0] != v[1];
     }},
    {"--child", 1, "a check",
     [](const std::string* v, Arguments& a) { return !(a.child = v[0]).empty(); }, false},
};

// An empty return accepts the operand; a second operand is refused, so "a.dll" "b.dll" gives "one
// file only".
std::string oneFile(const std::string& word, Arguments& a) {
  if (!a.file.empty()) return "one file only";
  a.file = word;
  return {};
}

std::string read(const std::vector<std::string>& args, Arguments& a,
                 std::vector<std::string>* given = nullptr) {
  // "the tool" is the name the unknown-option sentence uses.
  return readOptions<Arguments>(args, table, "the tool", oneFile, a, given);
}

}  // namespace

TEST(OptionTable, ReadsOptionsAndOperandsTheLastTimeCounting) {
  Arguments a;
  std::vector<std::string> given;
  EXPECT_EQ(
      read({"--seed", "3", "f.dll", "--pair", "x", "y", "--seed", "7", "--child", "c"}, a, &given),
      "");
  EXPECT_EQ(a.seed, 7);
  EXPECT_EQ(a.pair, "x+y");
  EXPECT_EQ(a.file, "f.dll");
  EXPECT_EQ(a.child, "c");
  // Repeats are kept in the order met, so --seed is listed twice.
  EXPECT_EQ(given, (std::vector<std::string>{"--seed", "--pair", "--seed", "--child"}));
  for (const char* help : {"--help", "-h", "/?"}) {
    Arguments h;
    EXPECT_EQ(read({help}, h), "");
    EXPECT_TRUE(h.help) << help;
  }
}

TEST(OptionTable, EachWrongArgumentIsNamedWithWhatItTakes) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--seed"}, "--seed takes a whole number from 0 to 9; 0 given"},
      {{"--pair", "x"}, "--pair takes two words; 1 given"},
      {{"--seed", "10"}, "--seed takes a whole number from 0 to 9, not \"10\""},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 to 9, not \"-1\""},
      {{"--seed", "1e0"}, "--seed takes a whole number from 0 to 9, not \"1e0\""},
      {{"--pair", "x", "x"}, "--pair takes two words, not \"x\" \"x\""},
      // An option between the program's own processes is not offered.
      {{"--bogus"}, "--bogus is not an option of the tool; its options: --help, --seed, --pair"},
      {{"a.dll", "b.dll"}, "one file only"},
  };
  for (const auto& c : cases) {
    Arguments a;
    EXPECT_EQ(read(c.args, a), c.problem);
  }
}

TEST(OptionTable, AWholeNumberIsDigitsWithinSixtyFourBitsAndTheRange) {
  EXPECT_EQ(parseWholeNumber("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parseWholeNumber("9223372036854775807"), INT64_MAX);
  // 9223372036854775808 is INT64_MAX plus one; the others fail on a sign, a space, a point or a
  // base prefix.
  for (const char* wrong : {"", "9223372036854775808", "1.0", " 1", "+1", "1-", "0x10"})
    EXPECT_EQ(parseWholeNumber(wrong), std::nullopt) << wrong;
  // Both bounds are inclusive: with 5 to 5, only "5" passes.
  EXPECT_EQ(parseWholeNumber("5", 5, 5), 5);
  EXPECT_EQ(parseWholeNumber("6", 5, 5), std::nullopt);
}
