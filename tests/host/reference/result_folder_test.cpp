/*
 * Checks ResultFolder, which stages a run's named result files and then either commits them into
 * the output folder together or leaves that folder as it was. Each test works in a folder of its
 * own and builds an earlier run with earlierRun where it needs one. It then compares snapshots
 * taken by contents before and after. The calls follow one order: construct, stage(), write each
 * file at staged(name), then commit(), abandon() or just let the object go out of scope. An empty
 * string from stage(), commit() or problemWith() means no problem.
 */
#include "host/reference/result_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// notes.txt is not among these names, so the tests can check that a commit keeps files it does not
// own.
const std::vector<std::string> names{"path.obj", "model.txt", "host.png"};

// A folder of its own for each test, under the system's temporary folder.
class ResultFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random suffix keeps tests that run at the same time apart.
    root = fs::temp_directory_path() / ("result_folder_test_" + std::to_string(random()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  static void write(const fs::path& file, const std::string& text) {
    // Binary mode writes the text byte for byte, so contents() reads back exactly what was
    // written.
    std::ofstream(file, std::ios::binary) << text;
  }
  // Every file and folder under `folder`, with each file's contents.
  static std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Folders get a marker text, so comparing two snapshots also catches a folder that was made
      // or removed.
      std::string text = "(folder)";
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
      }
      found[fs::relative(entry.path(), folder).generic_string()] = text;
    }
    return found;
  }
  // The earlier run's results and a file of the user's own.
  fs::path earlierRun() {
    const fs::path out = root / "out";
    fs::create_directory(out);
    for (const std::string& name : names) write(out / name, "earlier " + name);
    write(out / "notes.txt", "mine");
    return out;
  }
  static void stageAll(ResultFolder& folder) {
    // stage() must succeed before anything is written at staged(); a failed ASSERT_EQ here returns
    // only from stageAll.
    ASSERT_EQ(folder.stage(), "");
    for (const std::string& name : names) write(folder.staged(name), "new " + name);
  }

  fs::path root;
};

}  // namespace

TEST_F(ResultFolderTest, ACommitReplacesTheThreeFilesTogetherAndKeepsTheRest) {
  const fs::path out = earlierRun();
  {
    ResultFolder folder(out, names);
    EXPECT_TRUE(folder.holdsEarlierResults());
    stageAll(folder);
    EXPECT_EQ(contents(out).count("notes.txt"), 1u);
    EXPECT_EQ(folder.commit(), "");
  }
  // Exactly four entries: staging left nothing else behind in out.
  EXPECT_EQ(contents(out), (std::map<std::string, std::string>{{"host.png", "new host.png"},
                                                               {"model.txt", "new model.txt"},
                                                               {"notes.txt", "mine"},
                                                               {"path.obj", "new path.obj"}}));
}

TEST_F(ResultFolderTest, AMissingFolderIsMadeOnlyByTheCommitWithTheFoldersAboveIt) {
  const fs::path out = root / "runs" / "2026" / "first";
  {
    ResultFolder folder(out, names);
    EXPECT_FALSE(folder.holdsEarlierResults());
    stageAll(folder);
    // Staging must make neither the folder nor any folder above it.
    EXPECT_FALSE(fs::exists(root / "runs")) << "made before the run succeeded";
    EXPECT_EQ(folder.commit(), "");
  }
  // 6 = runs, 2026, first and the three files, so nothing staged remains anywhere under root.
  EXPECT_EQ(contents(root).size(), 6u) << "runs, 2026, first and its three files, nothing else";
  EXPECT_EQ(contents(out).size(), 3u);
}

// What a failed or stopped run leaves: the folder byte for byte, no partial file, no new folder.
TEST_F(ResultFolderTest, WhatIsNotCommittedLeavesEverythingAsItWas) {
  const fs::path out = earlierRun();
  const auto before = contents(root);
  {
    ResultFolder folder(out, names);
    stageAll(folder);
  }
  // Letting the object go without a commit leaves the earlier run byte for byte.
  EXPECT_EQ(contents(root), before);
  {
    ResultFolder folder(root / "new" / "out", names);
    stageAll(folder);
    folder.abandon();
    EXPECT_EQ(contents(root), before);
  }
  EXPECT_EQ(contents(root), before);
}

TEST_F(ResultFolderTest, ACommitThatFailsPartWayPutsBackWhatItMoved) {
  const fs::path out = earlierRun();
  const auto before = contents(root);
  ResultFolder folder(out, names);
  ASSERT_EQ(folder.stage(), "");
  write(folder.staged("path.obj"), "new");
  // host.png is never written, so the commit fails on it while the other two are ready.
  write(folder.staged("model.txt"), "new");  // host.png is missing: its move fails
  const std::string problem = folder.commit();
  EXPECT_NE(problem.find("cannot put " + (out / "host.png").generic_string() + " in place"),
            std::string::npos)
      << problem;
  // abandon() after the failed commit must put back the files the commit already moved.
  folder.abandon();
  EXPECT_EQ(contents(root), before);
}

TEST_F(ResultFolderTest, AFileCannotBeTheFolder) {
  write(root / "README.md", "text");
  // problemWith is static, so a path can be checked before any ResultFolder exists; a missing path
  // or an existing folder gives an empty string.
  EXPECT_EQ(ResultFolder::problemWith(root / "README.md"), "is a file, not a folder");
  EXPECT_EQ(
      ResultFolder::problemWith(root / "README.md" / "out"),
      "lies inside " + (root / "README.md").generic_string() + ", which is a file, not a folder");
  EXPECT_EQ(ResultFolder::problemWith(root / "missing" / "out"), "");
  EXPECT_EQ(ResultFolder::problemWith(root), "");
}
