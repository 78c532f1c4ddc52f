#include "host/reference/block_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Numbers of every length and both signs, the edges of each type among them, with the text
// between them, written again and again over several blocks, so that each kind of piece lands
// on a block's end somewhere.
TEST(BlockWriter, WritesWhatTheStandardFormattingWritesAcrossBlocks) {
  const std::int32_t int32s[] = {0,
                                 7,
                                 -7,
                                 42,
                                 -300,
                                 65536,
                                 999999999,
                                 -1000000000,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  const std::uint32_t uint32s[] = {0, 4000000000U, std::numeric_limits<std::uint32_t>::max()};
  const std::int64_t int64s[] = {0,
                                 -5,
                                 std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                                 std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  std::ostringstream written;
  std::string expected;
  {
    BlockWriter out(written);
    for (int round = 0; expected.size() < 3 * BlockWriter::blockSize + 12345; ++round) {
      for (const std::int32_t value : int32s) {
        out << "v " << value << ' ';
        expected += "v " + std::to_string(value) + ' ';
      }
      for (const std::uint32_t value : uint32s) {
        out << value << '\n';
        expected += std::to_string(value) + '\n';
      }
      for (const std::int64_t value : int64s) {
        out << value << ",";
        expected += std::to_string(value) + ",";
      }
      // A piece of a length that moves the next block boundary along each round.
      const std::string filler(static_cast<std::size_t>(round % 17), 'x');
      out << filler;
      expected += filler;
    }
  }
  EXPECT_EQ(written.str().size(), expected.size());
  EXPECT_TRUE(written.str() == expected) << "the text differs from the standard formatting";
}

TEST(BlockWriter, ATextLongerThanABlockGoesOutWholeAndInOrder) {
  const std::string longText(BlockWriter::blockSize + 3, 'a');
  std::ostringstream written;
  {
    BlockWriter out(written);
    out << "before " << std::int32_t{1} << longText << std::int32_t{2} << " after";
  }
  EXPECT_TRUE(written.str() == "before 1" + longText + "2 after");
}

}  // namespace
