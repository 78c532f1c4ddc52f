// Text for a stream gathered into large blocks, its numbers formatted by std::to_chars: a model
// of a million vertices is written in a fraction of a second, where the stream's own formatting
// of each number takes seconds under Wine.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out_(out) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  BlockWriter& operator<<(std::string_view text) {
    if (text.size() > room()) flush();
    if (text.size() > room()) {
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
      return *this;
    }
    std::memcpy(block_ + used_, text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  BlockWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
  BlockWriter& operator<<(std::int64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return *this << std::string_view(digits, static_cast<std::size_t>(end.ptr - digits));
  }

  void flush() {
    out_.write(block_, static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::size_t room() const { return sizeof block_ - used_; }

  std::ostream& out_;
  char block_[1 << 16];
  std::size_t used_ = 0;
};
