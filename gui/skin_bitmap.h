// A reference-counted bitmap loaded by number from the skin compiled into
// this plug-in (see skin_registry.h). Holders retain on taking and release on
// dropping; the last release frees it. A number that is not there gives a
// 0 x 0 bitmap that draws nothing.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "pixel_surface.h"

class SkinBitmap {
public:
    // The size the bitmap of a number would have, read from its file's header
    // without decoding it; false when there is no such bitmap or it would not load.
    static bool sizeOf(std::int32_t resourceNumber, std::int32_t& width, std::int32_t& height);

    explicit SkinBitmap(std::int32_t resourceNumber);
    SkinBitmap(const SkinBitmap&) = delete;
    SkinBitmap& operator=(const SkinBitmap&) = delete;

    void retain() { ++referenceCount; }
    // Nothing when the count is already 0 or less; frees the bitmap when it reaches 0.
    void release();
    std::int32_t getReferenceCount() const { return referenceCount; }

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }
    std::int32_t getResourceNumber() const { return resourceNumber; }
    bool isLoaded() const { return !pixels.empty(); }
    const PixelSurface& surface() const { return pixels; }

    // Copies rect's size from srcOffset of the bitmap to rect on the canvas.
    void draw(Canvas& canvas, const PixelRect& rect, PixelPoint srcOffset) const;
    // As draw, but pixels of ColorTransparentKey leave the canvas unchanged.
    void drawTransparent(Canvas& canvas, const PixelRect& rect, PixelPoint srcOffset) const;

private:
    ~SkinBitmap() = default;

    std::int32_t resourceNumber;
    std::int32_t referenceCount = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelSurface pixels;
};
