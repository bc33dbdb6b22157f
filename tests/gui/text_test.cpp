// Text: the font table, alignment, the left inset, opaque backgrounds and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "font_table.h"
#include "gui_test_support.h"

namespace {
constexpr std::uint32_t kBack = 0x000000;

// The bounding box of every pixel that is not kBack.
PixelRect inked(const PixelSurface& s) {
    // Starts from an inverted box (left = width, top = height, right = bottom = -1) so the first
    // inked pixel sets all four sides; when nothing is inked, right stays -1, which the tests read
    // as nothing drawn. The sides are inclusive: a lone pixel at (3, 4) gives {3, 4, 3, 4}, which
    // is why widths below add 1.
    PixelRect r{s.width(), s.height(), -1, -1};
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != kBack) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

// A zero-length file name for font 3 is taken as no font installed, and every test that renders
// glyphs skips.
bool haveFonts() { return std::string(fontFileFor(3)).size() > 0; }
}  // namespace

TEST(Text, FontTableAndSelection) {
    // Only font selection is exercised here, so the canvas is built with null arguments and never
    // draws.
    Canvas c(nullptr, nullptr, 0);
    c.selectFont(9, 0);  // out of range: font 0, bold Arial 12
    EXPECT_EQ(c.getFontId(), 0);
    EXPECT_EQ(c.getFontSize(), 12);
    EXPECT_EQ(kFontTable[0].weight, 700);
    // Size 0 keeps the table's own size for the font, as font 7 gives 13; a nonzero size such as
    // 25 on font 1 replaces it.
    c.selectFont(7, 0);
    EXPECT_EQ(c.getFontSize(), 13);
    EXPECT_TRUE(kFontTable[7].symbolEncoding);
    c.selectFont(1, 25);
    EXPECT_EQ(c.getFontSize(), 25);
    // A negative id falls back to font 0, just as the too-large 9 did.
    c.selectFont(-1, 0);
    EXPECT_EQ(c.getFontId(), 0);
}

TEST(Text, AlignmentsAndTheOnePixelLeftInset) {
    if (!haveFonts()) GTEST_SKIP() << "no font installed";
    const PixelRect box{10, 5, 90, 25};
    TextLayout layout;
    ASSERT_TRUE(layoutText(3, 12, "Hi 42", layout));
    ASSERT_GT(layout.width, 0);
    // Every alignment centres vertically; integer division rounds down, so an odd spare pixel ends
    // up below the text.
    const std::int32_t top = box.top + (box.height() - layout.height) / 2;
    // Alignment 0 starts one pixel inside the left edge, 1 centres with the odd spare pixel on the
    // right, and 2 ends flush at box.right.
    const std::int32_t expectedX[3] = {box.left + 1, box.left + (box.width() - layout.width) / 2,
                                       box.right - layout.width};
    for (int align = 0; align < 3; ++align) {
        // Drawing through the canvas must match a direct render at the computed position, which
        // also pins the defaults: font 3 with size 0 renders at 12 and the text colour starts
        // white.
        Drawing drawn(100, 30, kBack);
        drawn.canvas.selectFont(3, 0);
        drawn.canvas.drawText("Hi 42", box, false, align);
        Drawing direct(100, 30, kBack);
        renderText(direct.surface, 3, 12, "Hi 42", expectedX[align], top, ColorWhite.pixel(), box);
        EXPECT_TRUE(sameSurface(drawn.surface, direct.surface)) << "align " << align;
        // Guards against both surfaces being blank, which would make the comparison pass
        // trivially.
        EXPECT_NE(inked(drawn.surface).right, -1);
    }
    // Any other alignment is the left one.
    Drawing left(100, 30, kBack), other(100, 30, kBack);
    // No font is selected here, so whatever the canvas starts with is used; only the two
    // alignments are compared.
    left.canvas.drawText("Hi", box, false, 0);
    other.canvas.drawText("Hi", box, false, 7);
    EXPECT_TRUE(sameSurface(left.surface, other.surface));
}

TEST(Text, OpaqueBackgroundFillsTheTextCellInTheFillColour) {
    if (!haveFonts()) GTEST_SKIP() << "no font installed";
    Drawing d(100, 30, kBack);
    d.canvas.setFillColor(ColorBlue);
    d.canvas.setTextColor(ColorYellow);
    d.canvas.drawText("0.50", {0, 0, 100, 30}, true, 1);
    TextLayout layout;
    ASSERT_TRUE(layoutText(3, 12, "0.50", layout));
    // On a black background the inked box is the filled cell, and it must be exactly the layout's
    // size, not the whole 100 by 30 rectangle.
    const PixelRect cell = inked(d.surface);
    EXPECT_EQ(cell.right - cell.left + 1, layout.width);
    EXPECT_EQ(cell.bottom - cell.top + 1, layout.height);
    EXPECT_FALSE(pixelsOf(d.surface, ColorBlue.pixel()).empty());
    EXPECT_FALSE(pixelsOf(d.surface, ColorYellow.pixel()).empty());
    // Transparent text leaves the background as it was around the glyphs.
    Drawing t(100, 30, kBack);
    t.canvas.setFillColor(ColorBlue);
    t.canvas.drawText("0.50", {0, 0, 100, 30}, false, 1);
    EXPECT_TRUE(pixelsOf(t.surface, ColorBlue.pixel()).empty());
}

TEST(Text, StaysInsideItsRectangle) {
    if (!haveFonts()) GTEST_SKIP() << "no font installed";
    Drawing d(60, 30, kBack);
    d.canvas.selectFont(1, 0);
    // The text is far wider than the 20 by 6 box, so both the opaque fill and the glyphs must be
    // clipped: x from 11 (after the inset) to 29, y from 10 to 15, the right and bottom edges
    // being outside.
    d.canvas.drawText("WWWWWWWW", {10, 10, 30, 16}, true, 0);
    const PixelRect ink = inked(d.surface);
    EXPECT_GE(ink.left, 11);
    EXPECT_LE(ink.right, 29);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 15);
}

TEST(Text, SymbolFontDrawsAndUnusableSizesDrawNothing) {
    if (!haveFonts()) GTEST_SKIP() << "no font installed";
    Drawing d(60, 30, kBack);
    d.canvas.selectFont(7, 0);
    d.canvas.drawText("abW", {0, 0, 60, 30}, false, 0);  // alpha, beta, Omega
    EXPECT_NE(inked(d.surface).right, -1);
    Drawing none(60, 30, kBack);
    // A size of 100000 cannot be rendered; with opaque set, even the background fill must be
    // skipped, as it must for null text.
    none.canvas.selectFont(3, 100000);
    none.canvas.drawText("abc", {0, 0, 60, 30}, true, 0);
    none.canvas.drawText(nullptr, {0, 0, 60, 30}, true, 0);
    EXPECT_EQ(inked(none.surface).right, -1);
}
