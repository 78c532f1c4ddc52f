#include "host/reference/result_files.h"

#include <chrono>
#include <cstdlib>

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

}  // namespace

std::vector<std::string> resultFileNames() {
  return {resultFileName.begin(), resultFileName.end()};
}

std::string writeResultFiles(HostDocument& document, HWND view, const std::string& folderTyped) {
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
  if (const std::wstring why = document.saveObj(staged(pathObj), stop); !why.empty())
    return cannotWrite(pathObj, why);
  pauseIfAsked();
  {
    OutputFile dump(staged(modelDump), stop);
    writeModelDump(dump.stream(), document.model());
    if (const std::wstring why = dump.close(); !why.empty()) return cannotWrite(modelDump, why);
  }
  pumpMessages();  // the window shows the path and the saved title
  if (interruption::interrupted()) return {};
  if (const std::wstring why = saveWindowPng(view, staged(hostShot)); !why.empty())
    return cannotWrite(hostShot, why);
  if (!interruption::mayPutInPlace()) return {};
  return folder.commit();
}
