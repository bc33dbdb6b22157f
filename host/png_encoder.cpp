/*
 * Builds a PNG file in memory from 8-bit RGBA pixels using zlib alone. For each row, encodePng
 * runs filterRow with filter types 0, 1, 2 and 4, scores each result with cost and keeps the
 * cheapest. The chosen rows, each led by its filter byte, are deflated in one compress2 call into
 * a single IDAT chunk. chunk frames every part with a big-endian length and a CRC, and the file is
 * the signature followed by IHDR, IDAT and IEND.
 */
#include "png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kBytesPerPixel = 4;

// Most significant byte first, as PNG stores numbers: 300 (0x0000012C) becomes 00 00 01 2C.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void chunk(std::vector<unsigned char>& out, std::string_view type, const std::vector<unsigned char>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, which is why it starts at `start`,
    // just past the four length bytes.
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

// Returns whichever of left (a), above (b) or upper-left (c) lies closest to a + b - c, ties going
// to a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The row filtered with filter type `type` (0 none, 1 sub, 2 up, 4 paeth;
// average is left out), the filter byte first.
void filterRow(int type, const unsigned char* row, const unsigned char* above, std::size_t bytes,
               std::vector<unsigned char>& out) {
    out.assign(1, static_cast<unsigned char>(type));
    for (std::size_t i = 0; i < bytes; ++i) {
        const int x = row[i];
        // Bytes outside the image count as 0: left of the first pixel, and the whole row above
        // when `above` is null on the first row.
        const int a = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
        const int predicted = type == 1 ? a : type == 2 ? b : type == 4 ? paeth(a, b, c) : 0;
        // The difference wraps modulo 256 through the unsigned char cast; a decoder adds the
        // prediction back with the same wrap.
        out.push_back(static_cast<unsigned char>(x - predicted));
    }
}

// The usual heuristic: the filter whose output, read as signed bytes, sums smallest.
long cost(const std::vector<unsigned char>& filtered) {
    long sum = 0;
    // Starts at 1 to skip the filter byte. Read as signed, 255 counts as 1, so small differences
    // in either direction score low.
    for (std::size_t i = 1; i < filtered.size(); ++i) sum += std::abs(static_cast<signed char>(filtered[i]));
    return sum;
}

}  // namespace

std::vector<unsigned char> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    constexpr int kMaxSide = 1 << 16;
    // Refuses empty pictures and sides beyond 65536 by returning an empty vector, the caller's
    // only failure signal.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return {};
    const auto rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    // A buffer of the wrong size is refused rather than read past its end or left partly unread.
    if (rgba.size() != rowBytes * static_cast<std::size_t>(height)) return {};

    std::vector<unsigned char> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    std::vector<unsigned char> best, candidate;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rgba.data() + static_cast<std::size_t>(y) * rowBytes;
        const unsigned char* above = y > 0 ? row - rowBytes : nullptr;
        // -1 means nothing scored yet, so type 0 is always taken first; a later type replaces it
        // only when strictly cheaper, so ties keep the earlier type.
        long bestCost = -1;
        for (int type : {0, 1, 2, 4}) {
            filterRow(type, row, above, rowBytes, candidate);
            const long c = cost(candidate);
            if (bestCost < 0 || c < bestCost) {
                bestCost = c;
                // Swapping keeps the winner in `best` and hands its old buffer to `candidate`,
                // which filterRow overwrites on the next try.
                best.swap(candidate);
            }
        }
        raw.insert(raw.end(), best.begin(), best.end());
    }

    // compressBound is the worst-case deflated size, so compress2 cannot run out of room; it then
    // sets packedSize to the real length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    // PNG file signature.
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}
