// Text for a stream gathered into large blocks, its numbers formatted by std::to_chars straight
// into the block: the OBJ file of ten million vertices, 461 MB, is formatted in about half a
// second and reaches the disk in writes of 1 MB, where the stream's own formatting of each number
// takes seconds under Wine.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string_view>

class BlockWriter {
 public:
  static constexpr std::size_t blockSize = std::size_t{1} << 20;

  explicit BlockWriter(std::ostream& out)
      : out_(out), block_(std::make_unique_for_overwrite<char[]>(blockSize)) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  BlockWriter& operator<<(std::string_view text) {
    if (text.size() > room()) flush();
    if (text.size() > room()) {
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
      return *this;
    }
    std::memcpy(block_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  BlockWriter& operator<<(char c) {
    if (room() == 0) flush();
    block_[used_++] = c;
    return *this;
  }
  BlockWriter& operator<<(std::int32_t value) { return number(value); }
  BlockWriter& operator<<(std::uint32_t value) { return number(value); }
  BlockWriter& operator<<(std::int64_t value) {
    // A 32-bit program divides a 64-bit number by a call into the run-time library, which makes
    // formatting one four times slower; the numbers of a model all fit 32 bits.
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      return number(static_cast<std::int32_t>(value));
    }
    return number(value);
  }

  void flush() {
    if (used_ == 0) return;
    out_.write(block_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::size_t room() const { return blockSize - used_; }

  template <typename Integer>
  BlockWriter& number(Integer value) {
    // Room for the longest number of the type, its sign included.
    constexpr std::size_t longest = std::numeric_limits<Integer>::digits10 + 2;
    if (room() < longest) flush();
    char* const start = block_.get() + used_;
    const std::to_chars_result end = std::to_chars(start, start + longest, value);
    used_ += static_cast<std::size_t>(end.ptr - start);
    return *this;
  }

  std::ostream& out_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};
