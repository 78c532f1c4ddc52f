#include "host/reference/result_files.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "host/common/message_pump.h"
#include "host/common/text.h"
#include "host/reference/headless_messages.h"
#include "host/reference/interruption.h"
#include "host/reference/model_dump.h"
#include "host/reference/output_file.h"
#include "host/reference/result_folder.h"
#include "host/reference/window_capture.h"

namespace {

// A test can widen the moment in which the files are written, to stop a run there for sure.
constexpr wchar_t pauseWhileWriting[] = L"VAGREL_HOST_PAUSE_WHILE_WRITING";
constexpr DWORD pauseLookMilliseconds = 20;

void pauseIfAsked() {
  wchar_t seconds[16] = {};
  if (GetEnvironmentVariableW(pauseWhileWriting, seconds, 16) == 0) return;
  printError("pausing " + narrow(seconds) + " s while the files are written, as " +
             narrow(pauseWhileWriting) + " asks");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(_wtoi(seconds));
  while (std::chrono::steady_clock::now() < until && !interruption::interrupted())
    Sleep(pauseLookMilliseconds);
}

// One result file written on a thread of its own while the run goes on.
class FileWriter {
 public:
  // `write` returns empty, or why the file could not be written.
  explicit FileWriter(std::function<std::wstring()> write) : write_(std::move(write)) {
    try {
      thread_ = std::jthread([this] { writeNow(); });
    } catch (const std::system_error&) {
      writeNow();  // without a thread to spare, the file is written here, in turn
    }
  }

  // Waits for the file: empty, or why it could not be written.
  const std::wstring& problem() {
    if (thread_.joinable()) thread_.join();
    return problem_;
  }
  // When the file was written, once problem() returned.
  std::chrono::steady_clock::time_point done() const { return done_; }

 private:
  void writeNow() {
    try {
      problem_ = write_();
    } catch (const std::bad_alloc&) {
      problem_ = L"the host has no memory left to write it (ask for fewer vertices)";
    }
    done_ = std::chrono::steady_clock::now();
  }

  std::function<std::wstring()> write_;
  std::wstring problem_;
  std::chrono::steady_clock::time_point done_;
  std::jthread thread_;
};

}  // namespace

std::vector<std::string> resultFileNames() {
  return {resultFileName.begin(), resultFileName.end()};
}

std::string writeResultFiles(HostDocument& document, HWND view, const std::string& folderTyped,
                             ResultFileTimes* times) {
  // Writing begins before the staging folder is made, so that an interruption from now on lets
  // the run take it away again.
  interruption::writingBegins();
  ResultFolder folder(pathOfText(folderTyped), resultFileNames());
  if (std::string problem = folder.stage(); !problem.empty()) return problem;
  const std::atomic<bool>* stop = interruption::stopFlag();
  const auto staged = [&](ResultFile file) {
    return folder.staged(resultFileName[file]).wstring();
  };
  const auto cannotWrite = [&](ResultFile file, const std::wstring& why) {
    return "cannot write " + folderShown(folderTyped) + resultFileName[file] + ": " + narrow(why);
  };
  ResultFileTimes noted;
  // After the folder: whatever way this ends, the writers are done before the folder takes away
  // what they wrote.
  FileWriter obj([&, path = staged(pathObj)] { return document.writeObjFile(path, stop); });
  FileWriter dump([&, path = staged(modelDump)] {
    OutputFile file(path, stop);
    writeModelDump(file.stream(), document.model());
    return file.close();
  });
  if (const std::wstring& why = obj.problem(); !why.empty()) return cannotWrite(pathObj, why);
  noted.objWritten = obj.done();
  document.markSaved();
  pauseIfAsked();
  pumpMessages();  // the window shows the path and the saved title
  if (interruption::interrupted()) return {};
  if (const std::wstring why = saveWindowPng(view, staged(hostShot)); !why.empty())
    return cannotWrite(hostShot, why);
  noted.shotTaken = std::chrono::steady_clock::now();
  if (const std::wstring& why = dump.problem(); !why.empty()) return cannotWrite(modelDump, why);
  noted.dumpWritten = dump.done();
  if (times != nullptr) *times = noted;
  if (!interruption::mayPutInPlace()) return {};
  return folder.commit();
}
