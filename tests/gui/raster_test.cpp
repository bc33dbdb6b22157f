// The pixel rules of the canvas: lines without their last pixel, rectangles,
// fills, dotted pens, block transfers and transparent draws.
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "skin_bitmap.h"

namespace {
// This background value differs from every colour drawn in these tests, so counting it shows
// exactly which pixels were left untouched.
constexpr std::uint32_t kBack = 0x123456;
}

TEST(Raster, FillRectPaintsTheInteriorOnly) {
    Drawing d(12, 12, kBack);
    d.canvas.setFillColor(ColorRed);
    d.canvas.fillRect({0, 0, 10, 10});
    const auto red = pixelsOf(d.surface, ColorRed.pixel());
    // Rows and columns 1 to 9 make 9 x 9 = 81 pixels. The edge at 0 and the edge at 10 stay in the
    // background colour.
    ASSERT_EQ(red.size(), 81u);  // 1..9 in both directions
    for (const PixelPoint p : red) {
        EXPECT_GE(p.x, 1);
        EXPECT_LE(p.x, 9);
        EXPECT_GE(p.y, 1);
        EXPECT_LE(p.y, 9);
    }
}

TEST(Raster, StrokeRectIncludesRightAndBottomEdges) {
    Drawing d(12, 12, kBack);
    d.canvas.setLineColor(ColorGreen);
    d.canvas.strokeRect({0, 0, 10, 10});
    const std::uint32_t g = ColorGreen.pixel();
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(d.surface.pixel(i, 0), g) << i;
        EXPECT_EQ(d.surface.pixel(i, 10), g) << i;
        EXPECT_EQ(d.surface.pixel(0, i), g) << i;
        EXPECT_EQ(d.surface.pixel(10, i), g) << i;
    }
    // Four sides of 11 pixels each, with the 4 shared corners counted once, give 44 - 4 = 40.
    EXPECT_EQ(pixelsOf(d.surface, g).size(), 40u);
    EXPECT_EQ(d.surface.pixel(5, 5), kBack);
    EXPECT_EQ(d.surface.pixel(11, 11), kBack);
}

TEST(Raster, LineLeavesOutItsLastPixelAndMovesThePen) {
    Drawing d(10, 10, kBack);
    d.canvas.moveTo({1, 2});
    d.canvas.lineTo({6, 2});
    // Going from x 1 to x 6 paints x 1 to 5, which is 5 pixels. The default pen colour is white.
    EXPECT_EQ(pixelsOf(d.surface, ColorWhite.pixel()).size(), 5u);
    EXPECT_EQ(d.surface.pixel(5, 2), ColorWhite.pixel());
    EXPECT_EQ(d.surface.pixel(6, 2), kBack);
    EXPECT_EQ(d.canvas.getPenPosition(), (PixelPoint{6, 2}));
    // Going on from there draws the corner the first line left out.
    d.canvas.lineTo({6, 5});
    EXPECT_EQ(d.surface.pixel(6, 2), ColorWhite.pixel());
    EXPECT_EQ(d.surface.pixel(6, 5), kBack);
    // A diagonal covers one pixel per step.
    Drawing diag(10, 10, kBack);
    diag.canvas.moveTo({0, 0});
    diag.canvas.lineTo({4, 2});
    // The line steps along x, its longer axis, with one pixel per x from 0 to 3. The end point (4,
    // 2) is left out.
    EXPECT_EQ(pixelsOf(diag.surface, ColorWhite.pixel()).size(), 4u);
    EXPECT_EQ(diag.surface.pixel(0, 0), ColorWhite.pixel());
}

TEST(Raster, DottedLinesLeaveTheirGapsUntouched) {
    Drawing d(20, 3, kBack);
    d.canvas.setLineStyle(kLineDotted);
    d.canvas.setLineColor(ColorYellow);
    d.canvas.moveTo({0, 1});
    d.canvas.lineTo({12, 1});
    const std::uint32_t y = ColorYellow.pixel();
    // The pattern is three pixels on and three off, starting at the line's first pixel.
    const std::uint32_t expected[12] = {y, y, y, kBack, kBack, kBack, y, y, y, kBack, kBack, kBack};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(d.surface.pixel(x, 1), expected[x]) << x;
    d.canvas.setLineStyle(5);  // anything but 1 is solid
    EXPECT_EQ(d.canvas.getLineStyle(), kLineSolid);
}

TEST(Raster, DrawingOutsideTheSurfaceIsClipped) {
    Drawing d(4, 4, kBack);
    d.canvas.setFillColor(ColorBlue);
    d.canvas.fillRect({-100, -100, 100, 100});
    // The fill is clipped to the 4 x 4 surface, so 16 pixels change. The 100-pixel line keeps only
    // the 4 pixels of row 2.
    EXPECT_EQ(pixelsOf(d.surface, ColorBlue.pixel()).size(), 16u);
    d.canvas.setLineColor(ColorRed);
    d.canvas.moveTo({-50, 2});
    d.canvas.lineTo({50, 2});
    EXPECT_EQ(pixelsOf(d.surface, ColorRed.pixel()).size(), 4u);
    Canvas nothing(nullptr, nullptr, 0);  // no device context: draws nothing, never crashes
    nothing.fillRect({0, 0, 5, 5});
    nothing.drawText("x", {0, 0, 5, 5}, true, 0);
}

TEST(Raster, OffscreenCanvasStartsInItsBackgroundAndCopiesOneBlock) {
    OffscreenCanvas off(nullptr, 6, 4, ColorCyan);
    EXPECT_EQ(pixelsOf(*off.deviceContext(), ColorCyan.pixel()).size(), 24u);
    off.setFillColor(ColorRed);
    // Because fills leave out the right and bottom edges, this paints only (1, 1).
    off.fillRect({0, 0, 2, 2});  // pixel (1, 1)
    Drawing d(10, 10, kBack);
    // The rectangle is the destination, with its right and bottom edges excluded, which makes a 3
    // x 3 block at 3 to 5. The point is where reading starts in the source, so destination (3, 3)
    // takes source (1, 1). Nine pixels change, and 91 keep the background.
    off.copyTo(d.canvas, {3, 3, 6, 6}, {1, 1});
    EXPECT_EQ(d.surface.pixel(3, 3), ColorRed.pixel());
    EXPECT_EQ(d.surface.pixel(4, 4), ColorCyan.pixel());
    EXPECT_EQ(d.surface.pixel(5, 5), ColorCyan.pixel());
    EXPECT_EQ(d.surface.pixel(6, 6), kBack);
    EXPECT_EQ(pixelsOf(d.surface, kBack).size(), 100u - 9u);
}

TEST(Raster, SelfCopyHandlesOverlap) {
    PixelSurface s(1, 6);
    for (int y = 0; y < 6; ++y) s.setPixel(0, y, static_cast<std::uint32_t>(y));
    // The rectangle is the destination, rows 1 to 5, and the point is the source origin, row 0. A
    // plain top-down copy would read rows it had already overwritten and repeat value 0 down the
    // column. The expected y - 1 in each row therefore needs the overlap to be handled.
    s.copyFrom(s, {0, 1, 1, 6}, {0, 0});  // everything down by one
    for (int y = 1; y < 6; ++y) EXPECT_EQ(s.pixel(0, y), static_cast<std::uint32_t>(y - 1));
}

TEST(Raster, TransparentDrawOfAnAllWhiteBitmapLeavesTheCanvasUnchanged) {
    auto* white = new SkinBitmap(2);
    ASSERT_EQ(white->getWidth(), 5);
    Drawing d(8, 8, kBack);
    d.surface.setPixel(2, 2, 0xABCDEF);
    white->drawTransparent(d.canvas, {0, 0, 8, 8}, {0, 0});
    // Every white pixel is the key, so nothing is drawn. The 63 background pixels and the marker
    // pixel all survive.
    EXPECT_EQ(pixelsOf(d.surface, kBack).size(), 63u);
    EXPECT_EQ(d.surface.pixel(2, 2), 0xABCDEFu);
    // Drawn opaque, the same bitmap covers its 5 x 5 and no more.
    white->draw(d.canvas, {0, 0, 8, 8}, {0, 0});
    // The destination is 8 x 8, but the opaque draw stops at the bitmap's own 5 x 5, which is 25
    // pixels.
    EXPECT_EQ(pixelsOf(d.surface, 0xFFFFFF).size(), 25u);
    white->release();
}

TEST(Raster, TransparentDrawKeepsTheCanvasUnderKeyPixelsOnly) {
    // Bitmap 1 (4 x 3): rows R G B W / W R G B / B W R G.
    auto* bitmap = new SkinBitmap(1);
    Drawing d(6, 6, kBack);
    // The source offset (1, 0) picks columns 1 to 3. Row 0 reads G B W, so the white pixel at (3,
    // 1) is skipped, and row 1 reads R G B. The destination's right and bottom edges are excluded,
    // so only rows 1 and 2 change.
    bitmap->drawTransparent(d.canvas, {1, 1, 4, 3}, {1, 0});  // columns 1..3 of rows 0..1
    const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
    EXPECT_EQ(d.surface.pixel(1, 1), G);
    EXPECT_EQ(d.surface.pixel(2, 1), B);
    EXPECT_EQ(d.surface.pixel(3, 1), kBack);  // white: left out
    EXPECT_EQ(d.surface.pixel(1, 2), R);
    EXPECT_EQ(d.surface.pixel(2, 2), G);
    EXPECT_EQ(d.surface.pixel(3, 2), B);
    EXPECT_EQ(d.surface.pixel(0, 1), kBack);
    EXPECT_EQ(d.surface.pixel(4, 1), kBack);
    EXPECT_EQ(d.surface.pixel(1, 3), kBack);
    bitmap->release();
}
