// The toolkit's value types: rectangles and points in window pixels, colours
// and the named colour constants.
#pragma once

#include <cstdint>

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Width = right - left, height = bottom - top. Whether the right and bottom
// edges belong to the area depends on the operation (see Canvas).
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    // Hit test with the right and bottom edges counted as inside.
    constexpr bool containsInclusive(PixelPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr PixelRect offset(std::int32_t dx, std::int32_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
};

constexpr bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator==(const PixelPoint& a, const PixelPoint& b) { return a.x == b.x && a.y == b.y; }

// Drawing uses red, green and blue only; alpha is carried along.
struct RgbaColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    // The 32-bit pixel value of the toolkit's surfaces: 0x00RRGGBB.
    constexpr std::uint32_t pixel() const {
        return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
    }
    constexpr bool sameRgb(const RgbaColor& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
};

constexpr RgbaColor colorFromPixel(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 0};
}

inline constexpr RgbaColor ColorBlack{0, 0, 0, 0};
inline constexpr RgbaColor ColorWhite{255, 255, 255, 0};
inline constexpr RgbaColor ColorGrey{127, 127, 127, 0};
inline constexpr RgbaColor ColorRed{255, 0, 0, 0};
inline constexpr RgbaColor ColorGreen{0, 255, 0, 0};
inline constexpr RgbaColor ColorBlue{0, 0, 255, 0};
inline constexpr RgbaColor ColorYellow{255, 255, 0, 0};
inline constexpr RgbaColor ColorMagenta{255, 0, 255, 0};
inline constexpr RgbaColor ColorCyan{0, 255, 255, 0};
// Transparent bitmap drawing leaves pixels of this colour out.
inline constexpr RgbaColor ColorTransparentKey{255, 255, 255, 0};
