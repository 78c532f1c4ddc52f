/*
 * Tests readHostArguments, which reads the host's command line into HostArguments: flags, the one
 * plug-in operand, run settings under run, and texts to type into dialog controls. It returns an
 * empty string, or a sentence naming the first wrong argument. The tests also cover
 * argumentErrorLine and hostHelp, which repeat the command the way the user started it, at a POSIX
 * shell or a Windows prompt. Further checks cover the limits of --clock-second set by file times.
 * Problems are matched as prefixes, so later words of a sentence can grow freely.
 */
#include "host/reference/host_arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/common/clock_second.h"
#include "resources/resource_ids.h"

namespace {

std::string read(std::vector<std::string> args, HostArguments& arguments) {
  return readHostArguments(args, arguments);
}

}  // namespace

TEST(HostArguments, EveryArgumentLandsWhereItBelongs) {
  HostArguments a;
  ASSERT_EQ(read({"--headless",
                  "p.dll",
                  "--vertices",
                  "12",
                  "--ratios",
                  "0.2",
                  "x",
                  "-1e10",
                  "--clock-second",
                  "4294967303",
                  "--out",
                  "runs/one",
                  "--timeout",
                  "5",
                  "--cursor",
                  "1",
                  "-2",
                  "2147483647",
                  "--reference-length",
                  "2.5",
                  "--dialog-shot",
                  "d.png",
                  "--timings"},
                 a),
            "");
  EXPECT_TRUE(a.headless);
  EXPECT_EQ(a.plugin, "p.dll");
  // --vertices and --ratios become typed texts for Vagrel's fields, stored as given and not
  // parsed, so "x" and "-1e10" are accepted here.
  ASSERT_NE(a.run.typedFor(VAGREL_EDIT_VERTEX_TOTAL), nullptr);
  EXPECT_EQ(a.run.typedFor(VAGREL_EDIT_VERTEX_TOTAL)->text, "12");
  ASSERT_NE(a.run.typedFor(VAGREL_EDIT_RATIO_Y), nullptr);
  EXPECT_EQ(a.run.typedFor(VAGREL_EDIT_RATIO_Y)->text, "x");
  ASSERT_NE(a.run.typedFor(VAGREL_EDIT_RATIO_Z), nullptr);
  EXPECT_EQ(a.run.typedFor(VAGREL_EDIT_RATIO_Z)->text, "-1e10");
  EXPECT_FALSE(a.run.cancel);
  // 4294967303 is 2^32 + 7, so a clock second must be kept in more than 32 bits.
  EXPECT_EQ(a.run.clockSecond, 4294967303);
  EXPECT_EQ(a.run.outFolder, "runs/one");
  EXPECT_TRUE(a.run.outGiven);
  EXPECT_EQ(a.run.timeoutSeconds, 5);
  // Each of the three must fit 32 bits; 2147483647 is the largest value allowed.
  EXPECT_EQ(a.cursor, (std::array<std::int32_t, 3>{1, -2, 2147483647}));
  EXPECT_EQ(a.referenceLength, 2.5);
  EXPECT_EQ(a.run.dialogScreenshot, "d.png");
  EXPECT_TRUE(a.run.timings);
  EXPECT_FALSE(a.help);
}

// --type reaches any plug-in's text fields; Vagrel's --vertices and --ratios are its fields' ids,
// for its dialog alone; a field given twice takes the last text, wherever it was given.
TEST(HostArguments, TextsAreTypedIntoControlsByTheirIds) {
  // "7=a=b" splits at its first =, so the id is 7 and the text is "a=b"; "65534=" types an empty
  // text.
  HostArguments a;
  ASSERT_EQ(read({"--headless", "--type", "7=a=b", "--vertices", "12", "--type", "101=5", "--type",
                  "65534=", "--cancel", "--type", "7=c"},
                 a),
            "");
  // Control 7 was given twice and --vertices once, yet only three entries remain. The last giving
  // of a control replaces its earlier entry and moves to the end, which also shows that --vertices
  // names control 101.
  ASSERT_EQ(a.run.typed.size(), 3u);
  EXPECT_EQ(a.run.typed[0].controlId, 101);
  EXPECT_EQ(a.run.typed[0].text, "5");
  // given keeps the words as typed, so later messages can quote them.
  EXPECT_EQ(a.run.typed[0].given, "--type 101=5");
  // Set by --type, the field no longer counts as Vagrel's own, even though --vertices named it
  // first.
  EXPECT_FALSE(a.run.typed[0].vagrelField);
  EXPECT_EQ(a.run.typed[1].controlId, 65534);
  EXPECT_EQ(a.run.typed[1].text, "");
  EXPECT_EQ(a.run.typed[2].controlId, 7);
  EXPECT_EQ(a.run.typed[2].text, "c");
  EXPECT_TRUE(a.run.cancel);

  HostArguments vagrel;
  ASSERT_EQ(read({"--headless", "--type", "110=1", "--ratios", "0.5", "x", ""}, vagrel), "");
  const int ratioIds[] = {VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y, VAGREL_EDIT_RATIO_Z};
  for (int id : ratioIds) {
    ASSERT_NE(vagrel.run.typedFor(id), nullptr) << id;
    EXPECT_TRUE(vagrel.run.typedFor(id)->vagrelField);
  }
  EXPECT_EQ(vagrel.run.typedFor(VAGREL_EDIT_RATIO_X)->text, "0.5");
  EXPECT_EQ(vagrel.run.typedFor(VAGREL_EDIT_RATIO_Z)->text, "");
  // Only fields that were named get an entry; none is added by default.
  EXPECT_EQ(vagrel.run.typedFor(VAGREL_EDIT_VERTEX_TOTAL), nullptr);
}

TEST(HostArguments, TheClockSecondsAreThoseAFileTimeCarries) {
  // Both ends are accepted, and so is zero.
  for (const std::int64_t second : {earliestClockSecond, std::int64_t{0}, latestClockSecond}) {
    HostArguments a;
    EXPECT_EQ(read({"--headless", "--clock-second", std::to_string(second)}, a), "") << second;
    EXPECT_EQ(a.run.clockSecond, second);
  }
  EXPECT_EQ(earliestClockSecond, -11644473600);  // 1601-01-01, where file times begin
  EXPECT_EQ(latestClockSecond, 910692730085);    // the last second whose file time fits 64 bits
  // (910692730085 + 11644473600) seconds × 10^7 ticks = 9223372036850000000, which is 4775807
  // ticks below INT64_MAX; one second more would overflow.
  EXPECT_EQ(fileTimeOf(latestClockSecond), 9223372036850000000);
}

TEST(HostArguments, EachWrongArgumentIsNamedWithWhatItTakes) {
  const auto file = std::filesystem::temp_directory_path() / "host_arguments_test.txt";
  // The temporary stream flushes and closes at the end of the statement, so the file exists before
  // the cases are built.
  std::ofstream(file) << "not a folder";
  const std::string fileName = file.generic_string();
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--bogus"}, "--bogus is not an option of the host; its options: --help, --plugin, "},
      {{"--vertices", "5"},
       "--vertices is for the headless run: add --headless (the window has the menu instead)"},
      {{"--headless", "--cursor", "1", "2"},
       "--cursor takes three whole numbers, X Y Z, each from -2147483648 to 2147483647; 2 given"},
      {{"--cursor", "1", "2", "2147483648"},
       "--cursor takes three whole numbers, X Y Z, each from -2147483648 to 2147483647, not \"1\" "
       "\"2\" \"2147483648\""},
      {{"--headless", "--timeout", "0"},
       "--timeout takes a whole number of seconds from 1 to 3600, not \"0\""},
      {{"--reference-length", "inf"},
       "--reference-length takes a number of model units, such as 100, not \"inf\""},
      {{"--headless", "--clock-second", "910692730086"},
       "--clock-second takes a whole number of seconds since 1970-01-01 00:00:00 UTC, from "
       "-11644473600 (1601-01-01 00:00:00 UTC) to 910692730085 (30828-09-14 02:48:05 UTC), not "
       "\"910692730086\""},
      {{"--headless", "--clock-second", "-11644473601"}, "--clock-second takes a whole number"},
      {{"--headless", "--clock-second", "1e9"}, "--clock-second takes a whole number"},
      {{"a.dll", "b.dll"}, "one plug-in file only: \"a.dll\" and \"b.dll\""},
      {{"--headless", "--type", "101"},
       "--type takes ID=TEXT: a control id from 1 to 65534, = and the text to type into that "
       "text field, not \"101\""},
      {{"--headless", "--type", "0=5"}, "--type takes ID=TEXT"},
      {{"--headless", "--type", "65535=5"}, "--type takes ID=TEXT"},
      {{"--headless", "--type", "-1=5"}, "--type takes ID=TEXT"},
      {{"--headless", "--type", "=5"}, "--type takes ID=TEXT"},
      {{"--type", "101=5"},
       "--type is for the headless run: add --headless (the window has the menu instead)"},
      {{"--cancel"},
       "--cancel is for the headless run: add --headless (the window has the menu instead)"},
      {{"--headless", "--out", fileName},
       "--out " + fileName +
           " is a file, not a folder: name a folder (one that is missing is made when the run "
           "succeeds)"},
      {{"--headless", "--out", fileName + "/out"},
       "--out " + fileName + "/out lies inside " + fileName + ", which is a file, not a folder"},
  };
  for (const auto& c : cases) {
    HostArguments a;
    const std::string problem = read(c.args, a);
    // A prefix match: each problem may go on past the words given here.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
  // EXPECT failures do not stop the test, so the file is always removed.
  std::filesystem::remove(file);
}

// In the words of the command the host was started with, at a POSIX shell or a Windows prompt.
TEST(HostArguments, TheErrorLineSaysHowToListTheArguments) {
  // With neither runScript nor programTyped set, the line names bash scripts/run.sh.
  HostArguments a;
  EXPECT_EQ(argumentErrorLine("--bogus is not an option of the host", a),
            "vagrel-host: --bogus is not an option of the host (bash scripts/run.sh --help lists "
            "the arguments)");
  // A path with a space is put in single quotes, as a POSIX shell needs.
  a.runScript = "../my tools/run.sh";
  EXPECT_EQ(argumentErrorLine("--bogus is not an option of the host", a),
            "vagrel-host: --bogus is not an option of the host (bash '../my tools/run.sh' --help "
            "lists the arguments)");
  a.runScript = "";
  // With runScript empty, programTyped is quoted in double quotes, as a Windows prompt needs.
  a.programTyped = "C:\\Host Tools\\vagrel-host.exe";
  EXPECT_EQ(
      argumentErrorLine("--bogus is not an option of the host", a),
      "vagrel-host: --bogus is not an option of the host (\"C:\\Host Tools\\vagrel-host.exe\" "
      "--help lists the arguments)");
}

// A user of vagrel-host.exe at a Windows prompt has no script and no project folder.
TEST(HostArguments, HelpNamesTheCommandTheHostWasStartedWith) {
  HostArguments a;
  a.runScript = "../my tools/run.sh";
  const std::string script = hostHelp(a);
  EXPECT_EQ(script.rfind("usage: bash '../my tools/run.sh' [PLUGIN.dll] ", 0), 0u) << script;
  // Only the script form tells the user to be in the project folder.
  EXPECT_NE(script.find("\n(in the project folder; "), std::string::npos) << script;
  a.runScript = "";
  a.programTyped = "C:\\Host Tools\\vagrel-host.exe";
  const std::string prompt = hostHelp(a);
  EXPECT_EQ(prompt.rfind("usage: \"C:\\Host Tools\\vagrel-host.exe\" [PLUGIN.dll] ", 0), 0u)
      << prompt;
  // The prompt form leaves out the script, since a user at the prompt has none.
  EXPECT_EQ(prompt.find("scripts/run.sh"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("\nExit status:\n  0    success\n"), std::string::npos) << prompt;
}

TEST(HostArguments, HelpNeedsNoOtherArgumentToBeRight) {
  // Help is accepted whatever follows it, and the arguments after it are not checked.
  for (const char* help : {"--help", "-h", "/?"}) {
    HostArguments a;
    EXPECT_EQ(read({help, "--headless", "--out", "somewhere"}, a), "");
    EXPECT_TRUE(a.help);
  }
}
