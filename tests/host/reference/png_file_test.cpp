#include "host/reference/png_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> pixels;
};

// A reader apart from the writer: stb_image's own PNG decoder, pixels as the file stores them.
Decoded decode(const std::vector<std::uint8_t>& png) {
  Decoded image;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &image.width,
                                          &image.height, &image.channels, 0);
  EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
  if (pixels == nullptr) return image;
  const auto size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                    static_cast<std::size_t>(image.channels);
  image.pixels.assign(pixels, pixels + size);
  stbi_image_free(pixels);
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

// What the host's window looks like to the encoder: large plain areas, frames and a few lines.
std::vector<std::uint8_t> windowLike(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool frame = x % 300 < 2 || y % 350 < 2;
      const bool line = (x + 2 * y) % 97 == 0 && y > 30;
      const std::uint8_t shade = y < 30 ? 200 : frame || line ? 0 : 255;
      std::uint8_t* pixel = &rgb[(std::size_t{y} * width + x) * 3];
      pixel[0] = shade;
      pixel[1] = shade;
      pixel[2] = y < 30 ? 120 : shade;
    }
  }
  return rgb;
}

}  // namespace

TEST(PngFile, ImagesDecodeToTheirPixels) {
  struct Size {
    std::uint32_t width, height;
  };
  // One pixel; one row; one column; and images of tens of thousands of pixels.
  const Size sizes[] = {{1, 1}, {300, 1}, {1, 300}, {200, 120}, {97, 400}};
  for (const Size& size : sizes) {
    const std::vector<std::uint8_t> rgb = pattern(size.width, size.height);
    const Decoded image = decode(encodePng(size.width, size.height, rgb));
    EXPECT_EQ(image.width, static_cast<int>(size.width));
    EXPECT_EQ(image.height, static_cast<int>(size.height));
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.pixels, rgb) << size.width << "x" << size.height;
  }
}

// A screenshot of the host's size is stored compressed, and still pixel for pixel.
TEST(PngFile, AScreenshotIsCompressed) {
  const std::vector<std::uint8_t> rgb = windowLike(900, 700);
  const std::vector<std::uint8_t> png = encodePng(900, 700, rgb);
  EXPECT_LT(png.size() * 20, rgb.size()) << png.size() << " bytes";
  EXPECT_EQ(decode(png).pixels, rgb);
}

TEST(PngFile, RefusesPixelsThatDoNotMatchTheSize) {
  EXPECT_THROW(encodePng(2, 2, std::vector<std::uint8_t>(11)), std::invalid_argument);
  EXPECT_THROW(encodePng(0, 1, {}), std::invalid_argument);
  EXPECT_THROW(encodePng(1, 0, {}), std::invalid_argument);
}
