// A file the host writes through a stream, which keeps the system's reason when it cannot be
// written, so that the user hears why ("the disk is full") and not only that it failed.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

class OutputFile {
 public:
  // Creates the file, or replaces the one there. With `stop`, every write after it became true
  // fails, so that a long write ends within one block of being asked to stop.
  explicit OutputFile(const std::wstring& path, const std::atomic<bool>* stop = nullptr);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream() { return stream_; }
  // Writes everything out and closes the file: empty, or why it could not be written.
  std::wstring close();

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

// Why a file could not be written, in the user's words, for the system's error code.
std::wstring writeProblem(DWORD error);
