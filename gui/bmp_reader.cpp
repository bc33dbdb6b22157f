/*
 * Reads an uncompressed BMP held in memory and turns it into a PixelSurface, top row first, with
 * pixels packed as red << 16 | green << 8 | blue. readLayout does all the header parsing and
 * checks each size against the file's length, filling the palette for indexed formats. readBmpSize
 * and decodeBmp both go through readLayout, so any file whose size can be read also has a header
 * that decodeBmp accepts. decodeBmp then walks the rows, flipping files stored bottom-up, and
 * either expands 1, 4 and 8-bit indices through the palette or repacks 24 and 32-bit pixels.
 */
#include "bmp_reader.h"

#include <limits>

namespace {
// The 14-byte file header holds the signature and, at bytes 10 to 13, the offset of the pixel
// data; readLayout wants 12 more bytes so that the smallest info header fits.
constexpr std::size_t kFileHeaderSize = 14;
// Caps each side so the largest image, 16384 pixels at 32 bpp, needs 65536-byte rows and 2^30
// bytes in all, a product that fits size_t even on a 32-bit build.
constexpr std::int64_t kMaxSide = 16384;

// Little-endian reads: the bytes 78 56 34 12 give u32 = 0x12345678.
std::uint32_t u16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (u16(p + 2) << 16); }
}  // namespace

namespace {

// Everything the header says, checked against the file's size.
struct BmpLayout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bpp = 0;
    std::uint32_t pixelOffset = 0;
    std::size_t rowBytes = 0;
    // 256 entries cover every index an 8-bit pixel can hold; zero-initialized, so entries the file
    // does not supply read as black.
    std::uint32_t palette[256] = {};
};

// Palette entries are written into layout as they are read, before the final size check, so a call
// that returns false can leave a partly filled palette; each caller uses a fresh BmpLayout.
bool readLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout) {
    if (!data || size < kFileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t pixelOffset = u32(data + 10);
    const std::uint8_t* info = data + kFileHeaderSize;
    const std::uint32_t infoSize = u32(info);
    // Written as a subtraction because size >= 26 is already known, so a huge infoSize cannot wrap
    // the comparison the way infoSize + 14 could.
    if (infoSize < 12 || infoSize > size - kFileHeaderSize) return false;

    std::int64_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = 0, coloursUsed = 0, paletteEntrySize = 4;
    if (infoSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        width = u16(info + 4);
        // Height is sign-extended from 16 bits so that a top-down height survives: 0xFFF6 becomes
        // -10. Width stays unsigned and is bounded by kMaxSide below.
        height = static_cast<std::int16_t>(u16(info + 6));
        bpp = u16(info + 10);
        paletteEntrySize = 3;
    } else {
        // Sizes 13 to 39 are rejected; 40 bytes cover every field read below, the last of which is
        // coloursUsed at offset 32 to 35.
        if (infoSize < 40) return false;
        width = static_cast<std::int32_t>(u32(info + 4));
        height = static_cast<std::int32_t>(u32(info + 8));
        bpp = u16(info + 14);
        compression = u32(info + 16);
        coloursUsed = u32(info + 32);
    }
    const bool topDown = height < 0;
    // The negation happens in 64 bits, so a height of -2147483648 becomes 2147483648 without
    // overflow and is then rejected by kMaxSide.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (compression != 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;

    if (bpp <= 8) {
        const std::uint32_t maxEntries = 1u << bpp;
        // maxEntries is 2, 16 or 256 for 1, 4 or 8 bpp; a count of 0, or one beyond that, means
        // the full table.
        const std::uint32_t entries = coloursUsed == 0 || coloursUsed > maxEntries ? maxEntries : coloursUsed;
        const std::size_t paletteStart = kFileHeaderSize + infoSize;
        // A short palette is read as far as the file goes; missing entries stay black.
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = paletteStart + std::size_t{i} * paletteEntrySize;
            // Each entry reads only 3 bytes, even when entries are 4 bytes apart, and reading
            // stops at the pixel data so that pixel bytes are never taken as colours.
            if (at + 3 > size || at + 3 > pixelOffset) break;
            // The file stores blue, green, red, and they are packed with red in the high byte.
            layout.palette[i] = (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 1]} << 8) | data[at];
        }
    }

    // Rows are padded to whole 32-bit words: width 10 at 24 bpp gives 240 bits, rounded up to 256
    // bits, which is 32 bytes; at 1 bpp it gives 4 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    const std::size_t needed = rowBytes * static_cast<std::size_t>(height);
    // pixelOffset is tested first so that size - pixelOffset cannot wrap.
    if (pixelOffset > size || needed > size - pixelOffset) return false;
    layout.width = width;
    layout.height = height;
    layout.topDown = topDown;
    layout.bpp = bpp;
    layout.pixelOffset = pixelOffset;
    layout.rowBytes = rowBytes;
    return true;
}

}  // namespace

bool readBmpSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height) {
    BmpLayout layout;
    if (!readLayout(data, size, layout)) return false;
    width = static_cast<std::int32_t>(layout.width);
    height = static_cast<std::int32_t>(layout.height);
    return true;
}

// out is reset first, so every failure leaves the caller with an empty surface.
bool decodeBmp(const std::uint8_t* data, std::size_t size, PixelSurface& out) {
    out = PixelSurface();
    BmpLayout layout;
    if (!readLayout(data, size, layout)) return false;
    const std::int64_t width = layout.width, height = layout.height;
    const bool topDown = layout.topDown;
    const std::uint32_t bpp = layout.bpp, pixelOffset = layout.pixelOffset;
    const std::size_t rowBytes = layout.rowBytes;
    const std::uint32_t* palette = layout.palette;

    PixelSurface image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (image.empty()) return false;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        // Files are stored bottom row first unless they are top-down: with height 4, y = 0 reads
        // file row 3.
        const std::int32_t fileRow = topDown ? y : image.height() - 1 - y;
        const std::uint8_t* src = data + pixelOffset + rowBytes * static_cast<std::size_t>(fileRow);
        std::uint32_t* dst = image.row(y);
        for (std::int32_t x = 0; x < image.width(); ++x) {
            switch (bpp) {
                // The leftmost pixel is the most significant bit: x = 9 reads byte 1, shifted
                // right by 6.
                case 1: dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                // The high nibble comes first: x = 3 reads the low nibble of byte 1.
                case 4: dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
                case 8: dst[x] = palette[src[x]]; break;
                case 24: {
                    const std::uint8_t* p = src + 3 * x;
                    dst[x] = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
                    break;
                }
                // Reached only for 32 bpp, since readLayout admits no other depth; the fourth byte
                // is dropped by the mask.
                default: dst[x] = u32(src + 4 * x) & 0xFFFFFFu; break;
            }
        }
    }
    image.takeDamage();
    // The surface is handed over only after every row is decoded.
    out = std::move(image);
    return true;
}
