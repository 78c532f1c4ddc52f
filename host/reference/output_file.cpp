/*
 * Puts an ostream over a Windows file handle through an unbuffered streambuf that hands each piece
 * straight to WriteFile and remembers the first system error code. After an error, or once the
 * optional stop flag is set, every later write reports nothing written, which the ostream takes as
 * a failure. close flushes the stream, closes the handle and turns the remembered code into a
 * sentence through writeProblem.
 */
#include "host/reference/output_file.h"

#include <algorithm>
#include <streambuf>

#include "host/common/plugin_file.h"

// Unbuffered: the writers above it gather their text into large blocks themselves.
class OutputFile::Buffer : public std::streambuf {
 public:
  Buffer(const std::wstring& path, const std::atomic<bool>* stop) : stop_(stop) {
    // Sharing mode 0 keeps other programs from opening the file while it is written; if creation
    // fails, the handle stays invalid and its code waits for close to report.
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) error_ = GetLastError();
  }
  ~Buffer() override { close(); }

  DWORD close() {
    // The first error wins: a failure to close is recorded only when nothing failed before. A
    // second call, such as the destructor's, finds the handle invalid and returns the same code.
    if (file_ != INVALID_HANDLE_VALUE && !CloseHandle(file_) && error_ == 0) {
      error_ = GetLastError();
    }
    file_ = INVALID_HANDLE_VALUE;
    return error_;
  }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (error_ != 0) return 0;
    // The flag is read once per call, so a block that is already being written finishes first.
    if (stop_ != nullptr && stop_->load()) {
      error_ = ERROR_OPERATION_ABORTED;
      return 0;
    }
    std::streamsize done = 0;
    while (done < size) {
      // Pieces of at most 16 MiB keep each length within a DWORD; for example, a 40 MiB block goes
      // out as 16, 16 and 8 MiB writes, or more pieces if WriteFile takes less.
      const auto piece = static_cast<DWORD>(std::min<std::streamsize>(size - done, 1 << 24));
      DWORD written = 0;
      if (!WriteFile(file_, data + done, piece, &written, nullptr)) {
        error_ = GetLastError();
        return done;
      }
      // A successful write of zero bytes would loop forever, so it is taken as a full disk.
      if (written == 0) {
        error_ = ERROR_DISK_FULL;
        return done;
      }
      done += static_cast<std::streamsize>(written);
    }
    return done;
  }
  int_type overflow(int_type c) override {
    // An eof argument carries no character, so nothing is written and success is returned.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
  const std::atomic<bool>* stop_;
};

// stream_ is declared after buffer_, so the buffer exists before the stream receives its pointer.
OutputFile::OutputFile(const std::wstring& path, const std::atomic<bool>* stop)
    : buffer_(std::make_unique<Buffer>(path, stop)), stream_(buffer_.get()) {}

OutputFile::~OutputFile() = default;

std::wstring OutputFile::close() {
  stream_.flush();
  const DWORD error = buffer_->close();
  return error == 0 ? std::wstring() : writeProblem(error);
}

std::wstring writeProblem(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      return L"its folder does not exist (make it first, or choose another)";
    case ERROR_ACCESS_DENIED:
      return L"it, or its folder, is read-only or not yours to write (choose another place)";
    case ERROR_WRITE_PROTECT: return L"the disk is write-protected (choose another place)";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return L"another program has the file open (close it there, or choose another name)";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return L"the disk is full (free some space, or choose another disk)";
    case ERROR_OPERATION_ABORTED: return L"the writing was stopped";
    // Codes without their own sentence fall back to the system's text with the number appended.
    default: return systemMessage(error) + L" (error " + std::to_wstring(error) + L")";
  }
}
