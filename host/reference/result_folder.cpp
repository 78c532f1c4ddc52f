/*
 * Stages a run's result files in a hidden folder, then either puts them in the result folder or
 * removes them. stage picks the staging place: inside the folder when it is already a directory,
 * otherwise a hidden sibling in the nearest existing parent. commit then renames each file in,
 * keeping the earlier file aside so a failure can be undone, or renames the whole staging folder
 * to the folder. staging_ is non-empty only between a successful stage and a successful commit or
 * abandon, and the destructor abandons what is left.
 */
#include "host/reference/result_folder.h"

#include <random>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What a path's parent is when a relative path names no parent: the current folder.
fs::path parentOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The path itself or the nearest of its parents that exists.
fs::path nearestExisting(fs::path path) {
  std::error_code error;
  // An error from exists counts as not existing, so the walk climbs on. A path with no parent
  // left, such as a lone relative name, ends at the current folder.
  while (!fs::exists(path, error)) {
    const fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return ".";
    path = parent;
  }
  return path;
}

std::string uniqueSuffix() {
  std::random_device random;
  // Two draws make a 64-bit number, and only its low 48 bits become the twelve hex digits.
  const auto number = (static_cast<unsigned long long>(random()) << 32) | random();
  static const char digits[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix += digits[(number >> (4 * i)) & 0xF];
  return suffix;
}

std::string said(const std::error_code& error) { return error.message(); }

}  // namespace

fs::path pathOfText(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string textOfPath(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

ResultFolder::ResultFolder(fs::path folder, std::vector<std::string> names)
    : folder_(std::move(folder)), names_(std::move(names)) {}

ResultFolder::~ResultFolder() { abandon(); }

std::string ResultFolder::problemWith(const fs::path& folder) {
  std::error_code error;
  const fs::path existing = nearestExisting(folder);
  // Example: for out/run/x where only out exists and it is a file, existing is out, and the
  // message names out.
  if (fs::is_directory(existing, error)) return {};
  if (existing == folder) return "is a file, not a folder";
  return "lies inside " + textOfPath(existing) + ", which is a file, not a folder";
}

bool ResultFolder::holdsEarlierResults() const {
  std::error_code error;
  for (const std::string& name : names_) {
    if (fs::exists(folder_ / name, error)) return true;
  }
  return false;
}

std::string ResultFolder::stage() {
  std::error_code error;
  // This is decided at staging, so commit takes the route that matches where the staging folder
  // was put.
  folderExisted_ = fs::is_directory(folder_, error);
  const std::string suffix = ".vagrel-partial-" + uniqueSuffix();
  std::string hidden = ".";
  hidden.append(folder_.filename().string()).append(suffix);
  // Example: for results/run, staging is results/run/.vagrel-partial-<12 hex digits> when that
  // folder exists, otherwise results/.run.vagrel-partial-<digits>. Either way the later renames
  // stay beside the folder.
  fs::path staging =
      folderExisted_ ? folder_ / suffix : nearestExisting(parentOf(folder_)) / hidden;
  // Only the staging folder itself is made here; missing folders above the result folder are made
  // at commit.
  if (!fs::create_directory(staging, error)) {
    return "cannot make a folder for the files in " + textOfPath(parentOf(staging)) + ": " +
           said(error);
  }
  staging_ = std::move(staging);
  return {};
}

fs::path ResultFolder::staged(const std::string& name) const { return staging_ / name; }

std::string ResultFolder::commit() {
  if (staging_.empty()) return "there is nothing to put in place";
  const std::string problem = folderExisted_ ? moveIntoExistingFolder() : renameStagingToFolder();
  // After a failure staging_ is kept, so abandon or the destructor still removes the staged files.
  if (problem.empty()) staging_.clear();
  return problem;
}

// Each earlier file steps aside into the staging folder before its successor takes its place;
// a failure puts back, in reverse, whatever moved.
std::string ResultFolder::moveIntoExistingFolder() {
  // Only moves that succeeded are recorded, so the rollback undoes exactly those.
  std::vector<std::pair<fs::path, fs::path>> done;  // from, to
  const auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) done.emplace_back(from, to);
    return error;
  };
  for (const std::string& name : names_) {
    const fs::path target = folder_ / name;
    std::error_code error;
    // An earlier file becomes name.earlier inside staging, so it can be put back; when there is
    // none, only the new file moves.
    if (fs::exists(target, error)) error = move(target, staging_ / (name + ".earlier"));
    if (!error) error = move(staging_ / name, target);
    if (error) {
      // Reverse order matters: the new file leaves the target before the earlier one returns to
      // it.
      for (auto step = done.rbegin(); step != done.rend(); ++step) {
        std::error_code ignored;
        fs::rename(step->second, step->first, ignored);
      }
      return "cannot put " + textOfPath(target) + " in place: " + said(error);
    }
  }
  std::error_code ignored;
  fs::remove_all(staging_, ignored);  // the earlier files
  return {};
}

// The staging folder becomes the folder; the folders above it that are missing are made first,
// and taken away again if the rename fails.
std::string ResultFolder::renameStagingToFolder() {
  std::vector<fs::path> made;
  std::error_code error;
  // Missing folders above are collected outermost first, so creating them in order makes each
  // parent before its child. Example: for a/b/c with only a existing, made holds a/b.
  for (fs::path above = folder_.parent_path(); !above.empty() && !fs::exists(above, error);
       above = above.parent_path()) {
    made.insert(made.begin(), above);
  }
  for (const fs::path& folder : made) {
    // false with no error means the folder appeared meanwhile; only a real error stops the loop.
    if (!fs::create_directory(folder, error) && error) break;
  }
  if (!error) fs::rename(staging_, folder_, error);
  if (!error) return {};
  // Innermost first, since a folder must be empty before its parent can go.
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    std::error_code ignored;
    fs::remove(*folder, ignored);  // only when empty
  }
  return "cannot make the folder " + textOfPath(folder_) + ": " + said(error);
}

void ResultFolder::abandon() {
  if (staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  staging_.clear();
}
