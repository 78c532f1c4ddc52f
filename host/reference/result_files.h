// The files a headless run leaves in its folder, named once, and their writing: beside the
// folder first, then put in place together, or none at all.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "host/reference/host_document.h"

enum ResultFile : std::size_t {
  pathObj,    // the model as Wavefront OBJ
  modelDump,  // the counts and positions read straight from the host's memory
  hostShot,   // a picture of the host's window
  resultFileCount
};
inline constexpr std::array<const char*, resultFileCount> resultFileName = {"path.obj", "model.txt",
                                                                            "host.png"};
std::vector<std::string> resultFileNames();

// When each part of the writing ended, for a run that reports where its time went.
struct ResultFileTimes {
  std::chrono::steady_clock::time_point objWritten, shotTaken, dumpWritten;
};

// Writes the files of `document`, shown in `view`, into `folder` as the user typed it: empty
// when they are in place, otherwise why not, with the folder as it was. An interruption stops
// the writing; the caller asks `interruption::interrupted()` whether it came. The two text files
// are written side by side on threads of their own; the screenshot is taken on this thread once
// path.obj is written, since the window's title then says the model is saved.
std::string writeResultFiles(HostDocument& document, HWND view, const std::string& folder,
                             ResultFileTimes* times = nullptr);
