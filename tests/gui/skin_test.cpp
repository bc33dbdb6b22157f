// Skin bitmaps: the BMP reader, the embedded table and reference counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "gui_test_support.h"
#include "skin_bitmap.h"
#include "skin_registry.h"

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A BMP file of the given depth; pixels are per-pixel values (palette index,
// or 0xRRGGBB for 24 and 32 bits), rows top to bottom.
std::vector<std::uint8_t> makeBmp(int width, int height, int bpp, const std::vector<std::uint32_t>& pixels,
                                  const std::vector<std::uint32_t>& palette, bool topDown = false) {
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    const std::size_t offset = 14 + 40 + palette.size() * 4;
    std::vector<std::uint8_t> b(offset + rowBytes * static_cast<std::size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bpp));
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

std::vector<std::uint32_t> decodedPixels(const PixelSurface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) out.push_back(s.pixel(x, y));
    return out;
}

const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

}  // namespace

TEST(BmpReader, DecodesEveryDepthInEitherRowOrder) {
    // Widths that are not multiples of 4 exercise the row padding.
    const std::vector<std::uint32_t> indices = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i : indices) colours.push_back(kPalette[i]);
    for (bool topDown : {false, true}) {
        for (int bpp : {4, 8, 24, 32}) {
            const auto& values = bpp <= 8 ? indices : colours;
            const auto file = makeBmp(5, 2, bpp, values, bpp <= 8 ? kPalette : std::vector<std::uint32_t>{}, topDown);
            PixelSurface s;
            ASSERT_TRUE(decodeBmp(file.data(), file.size(), s)) << bpp << " " << topDown;
            EXPECT_EQ(s.width(), 5);
            EXPECT_EQ(s.height(), 2);
            EXPECT_EQ(decodedPixels(s), colours) << bpp << " " << topDown;
        }
    }
    const auto mono = makeBmp(9, 1, 1, {1, 0, 1, 1, 0, 0, 1, 0, 1}, {0x000000, 0xFFFFFF});
    PixelSurface s;
    ASSERT_TRUE(decodeBmp(mono.data(), mono.size(), s));
    EXPECT_EQ(decodedPixels(s), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0,
                                                            0xFFFFFF}));
}

TEST(BmpReader, RejectsMalformedFilesWithoutReadingPastThem) {
    const auto good = makeBmp(3, 3, 8, std::vector<std::uint32_t>(9, 1), kPalette);
    PixelSurface s;
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{40}, good.size() - 1}) {
        // A copy of exactly cut bytes, so a sanitizer sees any read beyond it.
        std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(decodeBmp(truncated.data(), truncated.size(), s)) << cut;
        EXPECT_TRUE(s.empty());
    }
    auto bad = good;
    bad[0] = 'X';
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), s));
    bad = good;
    put32(bad, 30, 1);  // run-length compressed
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), s));
    bad = good;
    put32(bad, 18, 100000);  // absurd width
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), s));
    bad = good;
    put32(bad, 10, 0xFFFFFFF0u);  // pixel data beyond the file
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), s));
    bad = good;
    put16(bad, 28, 16);  // unsupported depth
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size(), s));
    EXPECT_FALSE(decodeBmp(nullptr, 100, s));
    // An index past a short palette reads as black rather than out of bounds.
    const auto shortPalette = makeBmp(2, 1, 8, {1, 200}, {0x000000, 0x00FF00});
    ASSERT_TRUE(decodeBmp(shortPalette.data(), shortPalette.size(), s));
    EXPECT_EQ(decodedPixels(s), (std::vector<std::uint32_t>{0x00FF00, 0x000000}));
}

TEST(Skin, EmbeddedBitmapsLoadByNumber) {
    // tests/gui/skin: 1 (4 x 3), 2 (5 x 5), 3 (3 x 2, stored top-down).
    auto* one = new SkinBitmap(1);
    EXPECT_EQ(one->getWidth(), 4);
    EXPECT_EQ(one->getHeight(), 3);
    EXPECT_EQ(one->surface().pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(one->surface().pixel(3, 0), 0xFFFFFFu);
    EXPECT_EQ(one->surface().pixel(0, 2), 0x0000FFu);
    auto* three = new SkinBitmap(3);
    EXPECT_EQ(three->getWidth(), 3);
    EXPECT_EQ(three->surface().pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(three->surface().pixel(0, 1), 0x0000FFu);
    // Only the low 16 bits name the bitmap.
    auto* high = new SkinBitmap(0x10001);
    EXPECT_EQ(high->getWidth(), 4);
    // The test editor's skin, linked in through its library, is there too.
    auto* background = new SkinBitmap(900);
    EXPECT_EQ(background->getWidth(), 160);
    EXPECT_EQ(background->getHeight(), 120);
    for (SkinBitmap* b : {one, three, high, background}) b->release();
}

TEST(Skin, AMissingNumberGivesAnEmptyBitmapThatDrawsNothing) {
    EXPECT_EQ(findSkinResource(4), nullptr);
    auto* missing = new SkinBitmap(4);
    EXPECT_EQ(missing->getWidth(), 0);
    EXPECT_EQ(missing->getHeight(), 0);
    EXPECT_FALSE(missing->isLoaded());
    Drawing d(4, 4, 0x123456);
    missing->draw(d.canvas, {0, 0, 4, 4}, {0, 0});
    missing->drawTransparent(d.canvas, {0, 0, 4, 4}, {0, 0});
    EXPECT_EQ(pixelsOf(d.surface, 0x123456).size(), 16u);
    missing->release();
}

TEST(Skin, ReferenceCountsFreeOnTheLastRelease) {
    auto* b = new SkinBitmap(1);
    EXPECT_EQ(b->getReferenceCount(), 1);
    b->retain();
    b->retain();
    EXPECT_EQ(b->getReferenceCount(), 3);
    b->release();
    b->release();
    EXPECT_EQ(b->getReferenceCount(), 1);
    b->release();  // freed here; a leak or a double free shows under the sanitizers
}
