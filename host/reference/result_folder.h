// The folder a headless run leaves its results in, which receives all of them at the end of a
// run that succeeded, or nothing at all.
//
// The files are written into a staging folder first: inside the folder when it exists, otherwise
// beside where it will be (in its nearest existing parent, under a hidden name of its own), and
// at the end they are put in place by renames within one file system, undone in reverse if one
// fails. So a run that fails or is stopped leaves the folder as it was: the earlier results byte
// for byte, no partial file, no new empty folder. A user's last good result is worth more than
// a tidy folder; a failed run's exit status already tells a script that it made nothing.
//
// Portable (std::filesystem), so that its behaviour is tested natively.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Paths from and to UTF-8 texts as the user typed them: '/' stays '/' on every system.
std::filesystem::path pathOfText(const std::string& utf8);
std::string textOfPath(const std::filesystem::path& path);

class ResultFolder {
 public:
  // The folder need not exist; `names` are the files a run leaves there.
  ResultFolder(std::filesystem::path folder, std::vector<std::string> names);
  // Abandons whatever was not put in place.
  ~ResultFolder();
  ResultFolder(const ResultFolder&) = delete;
  ResultFolder& operator=(const ResultFolder&) = delete;

  // The rest of a sentence about a folder that cannot receive results ("is a file, not a
  // folder"), or empty.
  static std::string problemWith(const std::filesystem::path& folder);

  // Whether the folder holds any of the files from an earlier run.
  bool holdsEarlierResults() const;

  // Makes the staging folder; empty, or why it could not be made.
  std::string stage();
  // Where to write the result `name` while the run goes on.
  std::filesystem::path staged(const std::string& name) const;
  // Puts every staged file in place of the folder's file of the same name, making the folder
  // and any missing folder above it; empty, or why not, with everything as it was before.
  std::string commit();
  // Removes the staging folder and everything in it; the folder is untouched.
  void abandon();

 private:
  std::string moveIntoExistingFolder();
  std::string renameStagingToFolder();

  std::filesystem::path folder_;
  std::vector<std::string> names_;
  std::filesystem::path staging_;  // empty until staged, and again once committed or abandoned
  bool folderExisted_ = false;
};
