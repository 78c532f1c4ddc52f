#include "host/reference/png_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Bit by bit, without the encoder's table: an independent reading of the PNG CRC.
std::uint32_t slowCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// A decoder for exactly what a stored-block encoder may produce; fails the test on anything else.
Decoded decode(const std::vector<std::uint8_t>& png) {
  Decoded image;
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
  std::vector<std::uint8_t> zlib;
  std::vector<std::string> order;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = bigEndian(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at) + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    EXPECT_LE(at + 12 + length, png.size());
    EXPECT_EQ(bigEndian(png, at + 8 + length), slowCrc(png.data() + at + 4, length + 4)) << type;
    const auto data = png.begin() + static_cast<std::ptrdiff_t>(at) + 8;
    if (type == "IHDR") {
      EXPECT_EQ(length, 13u);
      image.width = bigEndian(png, at + 8);
      image.height = bigEndian(png, at + 12);
      EXPECT_EQ(std::vector<std::uint8_t>(data + 8, data + 13), (std::vector<std::uint8_t>{8, 2, 0, 0, 0}));
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), data, data + static_cast<std::ptrdiff_t>(length));
    }
    order.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(order.front(), "IHDR");
  EXPECT_EQ(order.back(), "IEND");

  EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0) << "zlib header check bits";
  EXPECT_EQ(zlib[0] & 0x0F, 8) << "deflate";
  std::vector<std::uint8_t> raw;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    last = zlib[at] & 1;
    EXPECT_EQ(zlib[at] & 6, 0) << "stored block";
    const unsigned length = zlib[at + 1] | unsigned{zlib[at + 2]} << 8;
    const unsigned complement = zlib[at + 3] | unsigned{zlib[at + 4]} << 8;
    EXPECT_EQ(length ^ complement, 0xFFFFu);
    raw.insert(raw.end(), zlib.begin() + static_cast<std::ptrdiff_t>(at) + 5, zlib.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
    at += 5 + length;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(bigEndian(zlib, at), b << 16 | a) << "Adler-32";
  EXPECT_EQ(at + 4, zlib.size());

  const std::size_t row = std::size_t{image.width} * 3;
  EXPECT_EQ(raw.size(), (row + 1) * image.height);
  for (std::size_t y = 0; y < image.height && (row + 1) * (y + 1) <= raw.size(); ++y) {
    EXPECT_EQ(raw[y * (row + 1)], 0) << "filter of row " << y;
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1);
    image.rgb.insert(image.rgb.end(), from, from + static_cast<std::ptrdiff_t>(row));
  }
  return image;
}

std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x));
      rgb.push_back(static_cast<std::uint8_t>(y));
      rgb.push_back(static_cast<std::uint8_t>(x * 7 + y * 13));
    }
  }
  return rgb;
}

}  // namespace

TEST(PngFile, ImagesDecodeToTheirPixels) {
  struct Size {
    std::uint32_t width, height;
  };
  // One pixel; one row; and more data than one stored block holds (65535 bytes).
  const Size sizes[] = {{1, 1}, {300, 1}, {200, 120}, {97, 400}};
  for (const Size& size : sizes) {
    const std::vector<std::uint8_t> rgb = pattern(size.width, size.height);
    const Decoded image = decode(encodePng(size.width, size.height, rgb));
    EXPECT_EQ(image.width, size.width);
    EXPECT_EQ(image.height, size.height);
    EXPECT_EQ(image.rgb, rgb) << size.width << "x" << size.height;
  }
}

TEST(PngFile, RefusesPixelsThatDoNotMatchTheSize) {
  EXPECT_THROW(encodePng(2, 2, std::vector<std::uint8_t>(11)), std::invalid_argument);
  EXPECT_THROW(encodePng(0, 1, {}), std::invalid_argument);
}
