/*
 * Formats the failure line of a headless run and the clause saying what became of the result
 * folder. keptClause tells three cases apart: no folder exists, the folder still holds an earlier
 * run's results, or nothing was written.
 */
#include "host/reference/headless_messages.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "host/common/standard_streams.h"
#include "host/reference/result_files.h"
#include "host/reference/result_folder.h"

void printError(const std::string& line) {
  writeStandard(StandardStream::error, "vagrel-host: " + line + "\n");
}

std::string folderShown(const std::string& typed) {
  // "out" gives "out/"; "out/" and "out\" stay as typed.
  return typed.back() == '/' || typed.back() == '\\' ? typed : typed + "/";
}

std::string keptClause(const HeadlessOptions& options) {
  const std::string shown = folderShown(options.outFolder);
  std::error_code error;
  const std::filesystem::path folder = pathOfText(options.outFolder);
  // An error from the directory check counts as no folder.
  if (!std::filesystem::is_directory(folder, error)) return "no folder " + shown + " was made";
  if (ResultFolder(folder, resultFileNames()).holdsEarlierResults()) {
    return shown + " keeps the results of the earlier run";
  }
  return "nothing was written to " + shown;
}
