// Screenshots as PNG files: 8-bit RGB, deflate-compressed by stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

// `rgb` holds height rows of width pixels, three bytes each, top row first. Throws
// std::invalid_argument when the pixels do not match the size.
std::vector<std::uint8_t> encodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& rgb);
