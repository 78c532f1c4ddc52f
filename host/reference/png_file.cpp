/*
 * Checks the pixel buffer against the image size, then has stb_image_write encode it into a byte
 * vector through a callback that appends each chunk it produces, so no file is opened here.
 */
#include "host/reference/png_file.h"

#include <climits>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO  // the host writes the file itself, under a wide-character name
#include <stb_image_write.h>

namespace {

void append(void* context, void* data, int size) {
  auto& png = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  png.insert(png.end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& rgb) {
  // These limits keep width * 3 and height within the encoder's int; for example, a 2 by 2 image
  // needs exactly 12 bytes.
  if (width == 0 || height == 0 || width > INT_MAX / 3 || height > INT_MAX ||
      std::uint64_t{width} * 3 * height != rgb.size()) {
    throw std::invalid_argument("pixel data does not match the image size");
  }
  std::vector<std::uint8_t> png;
  // Each row is width * 3 bytes with no padding, as the size check already required.
  const auto row = static_cast<int>(width * 3);
  if (stbi_write_png_to_func(append, &png, static_cast<int>(width), static_cast<int>(height), 3,
                             rgb.data(), row) == 0) {
    throw std::runtime_error("the PNG encoder failed");
  }
  return png;
}
