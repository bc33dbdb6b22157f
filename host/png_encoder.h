// PNG encoding of our own, on zlib alone: for the build without libpng
// (Windows). 8-bit RGBA, each row with the filter that suits it best.
#pragma once

#include <cstdint>
#include <vector>

// rgba: width * height pixels, rows top to bottom, 4 bytes each. Returns the
// file's bytes; empty when zlib fails or the sizes do not fit a PNG file.
std::vector<unsigned char> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
