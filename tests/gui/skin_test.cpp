// Skin bitmaps: the BMP reader, the embedded table and reference counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_reader.h"
#include "bmp_writer.h"
#include "gui_test_support.h"
#include "skin_bitmap.h"
#include "skin_registry.h"

namespace {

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
