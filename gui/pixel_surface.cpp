/*
 * Implements PixelSurface's raster operations over either its own vector or memory attached from
 * outside, reaching rows through data_ and stride_. Each drawing call clips to 0..width by
 * 0..height before touching memory, then widens damage_ by the rectangle it changed, so takeDamage
 * returns one bounding box of all writes since the last take. The two surface-to-surface copies
 * share clipTransfer, which trims the destination rectangle and the source point together.
 * Coordinates are widened to 64 bits where sums could overflow 32.
 */
#include "pixel_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Larger than any editor; keeps a bogus size from allocating gigabytes.
constexpr std::int32_t kMaxSide = 16384;

// When a and b do not meet, the result is inverted; callers test it with isEmpty.
PixelRect intersect(PixelRect a, PixelRect b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
// A width or height of zero or less both count as empty.
bool isEmpty(PixelRect r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

PixelSurface::PixelSurface(std::int32_t width, std::int32_t height, std::uint32_t fill) {
    // Any failure, whether a bad size or a failed allocation, leaves the default empty surface
    // with null data.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    try {
        // At the largest allowed size, 16384 x 16384 pixels, this is 1 GiB.
        owned_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    } catch (const std::bad_alloc&) {
        return;
    }
    data_ = owned_.data();
    width_ = width;
    height_ = height;
    stride_ = width;
}

PixelSurface& PixelSurface::operator=(PixelSurface&& other) noexcept {
    if (this == &other) return *this;
    owned_ = std::move(other.owned_);
    // data_ is copied rather than recomputed: a moved vector keeps its buffer, so an owned
    // surface's pointer stays valid and an attached one still points at the outside memory.
    data_ = other.data_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    damage_ = other.damage_;
    // The source is cleared explicitly, so it ends up as an empty surface rather than in a
    // moved-from state.
    other.owned_.clear();
    other.data_ = nullptr;
    other.width_ = other.height_ = other.stride_ = 0;
    other.damage_ = {};
    return *this;
}

void PixelSurface::attach(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride) {
    // Owned pixels are freed first, so any attach, even a rejected one, drops the previous buffer.
    owned_.clear();
    owned_.shrink_to_fit();
    // A stride below the width would make rows overlap; that, or a null pointer, gives an empty
    // surface.
    if (!pixels || width <= 0 || height <= 0 || stride < width) {
        data_ = nullptr;
        width_ = height_ = stride_ = 0;
        return;
    }
    data_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

PixelRect PixelSurface::clipped(PixelRect area) const { return intersect(area, {0, 0, width_, height_}); }

std::uint32_t PixelSurface::pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return row(y)[x];
}

void PixelSurface::setPixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    row(y)[x] = color;
    addDamage({x, y, x + 1, y + 1});
}

void PixelSurface::fill(PixelRect area, std::uint32_t color) {
    const PixelRect r = clipped(area);
    if (isEmpty(r)) return;
    for (std::int32_t y = r.top; y < r.bottom; ++y) std::fill(row(y) + r.left, row(y) + r.right, color);
    addDamage(r);
}

void PixelSurface::line(PixelPoint a, PixelPoint b, std::uint32_t color, bool dotted) {
    // Bresenham over the major axis; the end point itself is not drawn.
    const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x);
    const std::int64_t dy = std::llabs(std::int64_t{b.y} - a.y);
    const std::int32_t sx = b.x > a.x ? 1 : -1;
    const std::int32_t sy = b.y > a.y ? 1 : -1;
    const std::int64_t steps = std::max(dx, dy);
    std::int64_t x = a.x, y = a.y;
    std::int64_t err = (dx >= dy ? dx : dy) / 2;
    for (std::int64_t i = 0; i < steps; ++i) {
        // i counts steps from a, so the dash pattern starts at a with a run of three.
        const bool on = !dotted || (i % 6) < 3;
        // Points off the surface are skipped but the walk goes on, so a line that enters from
        // outside still lands on the right pixels.
        if (on && x >= 0 && y >= 0 && x < width_ && y < height_) {
            row(static_cast<std::int32_t>(y))[x] = color;
            addDamage({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x) + 1,
                       static_cast<std::int32_t>(y) + 1});
        }
        if (dx >= dy) {
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        } else {
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

namespace {
// The part of dest that both surfaces cover, and the matching source point.
bool clipTransfer(const PixelSurface& dst, const PixelSurface& src, PixelRect& dest, PixelPoint& from) {
    // Limit dest to the source's extent first, then to the destination's.
    std::int64_t left = dest.left, top = dest.top, right = dest.right, bottom = dest.bottom;
    std::int64_t fx = from.x, fy = from.y;
    // A negative source point moves dest's near edge forward by the same amount.
    if (fx < 0) { left -= fx; fx = 0; }
    if (fy < 0) { top -= fy; fy = 0; }
    // Example: dest left 10 with from.x -3 becomes left 13 and fx 0; with a 20-wide source, right
    // is capped at 13 + 20 = 33.
    right = std::min<std::int64_t>(right, left + (src.width() - fx));
    bottom = std::min<std::int64_t>(bottom, top + (src.height() - fy));
    // Then a dest edge that lies off the destination moves the source point along with it.
    if (left < 0) { fx -= left; left = 0; }
    if (top < 0) { fy -= top; top = 0; }
    right = std::min<std::int64_t>(right, dst.width());
    bottom = std::min<std::int64_t>(bottom, dst.height());
    // Empty once both clips apply, for instance when the source point lies past the source's edge.
    if (right <= left || bottom <= top) return false;
    dest = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
            static_cast<std::int32_t>(bottom)};
    from = {static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy)};
    return true;
}
}  // namespace

void PixelSurface::copyFrom(const PixelSurface& source, PixelRect dest, PixelPoint from) {
    if (!clipTransfer(*this, source, dest, from)) return;
    const std::size_t bytes = static_cast<std::size_t>(dest.width()) * sizeof(std::uint32_t);
    // The source may be this very surface, so rows move in a safe order.
    const bool upward = &source == this && from.y < dest.top;
    for (std::int32_t i = 0; i < dest.height(); ++i) {
        const std::int32_t r = upward ? dest.height() - 1 - i : i;
        std::memmove(row(dest.top + r) + dest.left, source.row(from.y + r) + from.x, bytes);
    }
    addDamage(dest);
}

void PixelSurface::copyKeyedFrom(const PixelSurface& source, PixelRect dest, PixelPoint from, std::uint32_t key) {
    // A keyed copy of a surface onto itself is refused outright.
    if (&source == this || !clipTransfer(*this, source, dest, from)) return;
    for (std::int32_t r = 0; r < dest.height(); ++r) {
        const std::uint32_t* s = source.row(from.y + r) + from.x;
        std::uint32_t* d = row(dest.top + r) + dest.left;
        // Only the low 24 bits of a source pixel are compared with the key.
        for (std::int32_t c = 0; c < dest.width(); ++c)
            if ((s[c] & 0xFFFFFFu) != key) d[c] = s[c];
    }
    addDamage(dest);
}

void PixelSurface::blendCoverage(std::int32_t x, std::int32_t y, const std::uint8_t* coverage, std::int32_t w,
                                 std::int32_t h, std::int32_t pitch, std::uint32_t color, PixelRect clip) {
    if (!coverage || w <= 0 || h <= 0) return;
    const PixelRect r = intersect(clipped(clip), {x, y, x + w, y + h});
    if (isEmpty(r)) return;
    const std::uint32_t cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    for (std::int32_t py = r.top; py < r.bottom; ++py) {
        // The map is indexed relative to (x, y), so clipping the left or top skips into the map
        // instead of shifting it.
        const std::uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch;
        std::uint32_t* d = row(py);
        for (std::int32_t px = r.left; px < r.right; ++px) {
            const std::uint32_t a = cov[px - x];
            if (a == 0) continue;
            const std::uint32_t p = d[px];
            const auto mix = [a](std::uint32_t under, std::uint32_t over) {
                // A rounded linear mix: white at a = 128 over black gives (0 + 255*128 + 127) /
                // 255 = 128, and a = 255 gives exactly the colour.
                return (under * (255 - a) + over * a + 127) / 255;
            };
            d[px] = (mix((p >> 16) & 0xFF, cr) << 16) | (mix((p >> 8) & 0xFF, cg) << 8) | mix(p & 0xFF, cb);
        }
    }
    // The whole clipped box is damaged, including pixels whose coverage was 0.
    addDamage(r);
}

void PixelSurface::addDamage(PixelRect area) {
    if (isEmpty(area)) return;
    // An empty damage_ is replaced rather than merged, so its initial {0,0,0,0} does not stretch
    // the box to the origin.
    if (isEmpty(damage_)) {
        damage_ = area;
        return;
    }
    damage_ = {std::min(damage_.left, area.left), std::min(damage_.top, area.top),
               std::max(damage_.right, area.right), std::max(damage_.bottom, area.bottom)};
}

PixelRect PixelSurface::takeDamage() {
    // Taking resets the damage, so the next drawing starts a fresh box.
    const PixelRect d = damage_;
    damage_ = {};
    return d;
}
