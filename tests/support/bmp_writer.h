// BMP files for the tests: the bytes of a file of any depth the skins may use,
// and a 24-bit picture written to disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Little-endian fields, written at a byte offset.
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A BMP file of the given depth (1, 4, 8, 24 or 32 bits); pixels are
// per-pixel values (palette index, or 0xRRGGBB for 24 and 32 bits), rows top
// to bottom, stored bottom-up unless topDown.
inline std::vector<std::uint8_t> makeBmp(int width, int height, int bpp, const std::vector<std::uint32_t>& pixels,
                                         const std::vector<std::uint32_t>& palette, bool topDown = false) {
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
    const std::size_t offset = 14 + 40 + palette.size() * 4;
    const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> b(offset + imageBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bpp));
    put32(b, 34, static_cast<std::uint32_t>(imageBytes));
    put32(b, 46, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        b[54 + 4 * i] = static_cast<std::uint8_t>(palette[i]);
        b[55 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 8);
        b[56 + 4 * i] = static_cast<std::uint8_t>(palette[i] >> 16);
    }
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        std::uint8_t* row = b.data() + offset + rowBytes * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixels[static_cast<std::size_t>(y * width + x)];
            switch (bpp) {
                case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = static_cast<std::uint8_t>(v); break;
                case 24:
                    row[3 * x] = static_cast<std::uint8_t>(v);
                    row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
                    break;
                default: std::memcpy(row + 4 * x, &v, 4); break;
            }
        }
    }
    return b;
}

// Writes width x height 0xRRGGBB pixels, rows top to bottom, as a 24-bit BMP file.
inline bool writeBmpFile(const char* path, int width, int height, const std::vector<std::uint32_t>& pixels) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    const std::vector<std::uint8_t> file = makeBmp(width, height, 24, pixels, {});
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), file.size(), 1, out) == 1;
    return std::fclose(out) == 0 && written;
}
