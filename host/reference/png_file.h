// A self-contained PNG encoder for screenshots: 8-bit RGB, no filtering, and a zlib stream of
// stored (uncompressed) blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds height rows of width pixels, three bytes each, top row first.
std::vector<std::uint8_t> encodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& rgb);

bool writePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint8_t>& rgb);
