// Writing RGBA pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba: width * height pixels, rows top to bottom, 4 bytes each. Written
// through a partial file (see PartialFile); an existing file is replaced only
// when `replace` is set. Throws CommandError on failure.
void writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  bool replace);
