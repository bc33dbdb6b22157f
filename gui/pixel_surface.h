// The raster layer under every canvas: a 32-bit surface (0x00RRGGBB pixels)
// with the few operations the toolkit draws with. All of them clip to the
// surface, so no caller can write outside it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry.h"

class PixelSurface {
public:
    PixelSurface() = default;
    // Owns its pixels; every pixel starts as fill. A size that is negative or
    // too large gives an empty surface.
    PixelSurface(std::int32_t width, std::int32_t height, std::uint32_t fill = 0);
    PixelSurface(PixelSurface&& other) noexcept { *this = std::move(other); }
    PixelSurface& operator=(PixelSurface&& other) noexcept;
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    // Draws into memory owned elsewhere (a shared-memory image): stride in pixels.
    void attach(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t stride() const { return stride_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    std::uint32_t* row(std::int32_t y) { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
    const std::uint32_t* row(std::int32_t y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }

    // 0 outside the surface.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, std::uint32_t color);

    // Fills left <= x < right, top <= y < bottom.
    void fill(PixelRect area, std::uint32_t color);
    // A one-pixel line from a to b, leaving out b itself. Dotted lines draw
    // runs of three pixels with gaps of three, the gaps left untouched.
    void line(PixelPoint a, PixelPoint b, std::uint32_t color, bool dotted);
    // Plain copy of dest's size from source at from to dest.
    void copyFrom(const PixelSurface& source, PixelRect dest, PixelPoint from);
    // As copyFrom, but source pixels equal to key leave this surface unchanged.
    void copyKeyedFrom(const PixelSurface& source, PixelRect dest, PixelPoint from, std::uint32_t key);
    // Blends color over the surface by an 8-bit coverage map whose top-left
    // lands at (x, y); only pixels inside clip change.
    void blendCoverage(std::int32_t x, std::int32_t y, const std::uint8_t* coverage, std::int32_t w,
                       std::int32_t h, std::int32_t pitch, std::uint32_t color, PixelRect clip);

    // The bounding box of everything drawn since the last takeDamage.
    PixelRect takeDamage();
    void addDamage(PixelRect area);

private:
    // area clipped to the surface (may come out empty).
    PixelRect clipped(PixelRect area) const;

    std::vector<std::uint32_t> owned_;
    std::uint32_t* data_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    PixelRect damage_{};
};
