#include "skin_bitmap.h"

#include "bmp_reader.h"
#include "skin_registry.h"

SkinBitmap::SkinBitmap(std::int32_t number) : resourceNumber(number) {
    const SkinResource* resource = findSkinResource(static_cast<std::uint32_t>(number));
    if (!resource || !decodeBmp(resource->data, resource->size, pixels)) return;
    width = pixels.width();
    height = pixels.height();
}

bool SkinBitmap::sizeOf(std::int32_t number, std::int32_t& w, std::int32_t& h) {
    const SkinResource* resource = findSkinResource(static_cast<std::uint32_t>(number));
    return resource && readBmpSize(resource->data, resource->size, w, h);
}

void SkinBitmap::release() {
    if (referenceCount <= 0) return;
    if (--referenceCount == 0) delete this;
}

void SkinBitmap::draw(Canvas& canvas, const PixelRect& rect, PixelPoint srcOffset) const {
    if (!isLoaded() || !canvas.deviceContext()) return;
    canvas.deviceContext()->copyFrom(pixels, rect, srcOffset);
}

void SkinBitmap::drawTransparent(Canvas& canvas, const PixelRect& rect, PixelPoint srcOffset) const {
    // The effect of the classic mask steps (background AND mask, OR image AND
    // NOT mask), done per pixel: key-coloured pixels keep the canvas as it was.
    if (!isLoaded() || !canvas.deviceContext()) return;
    canvas.deviceContext()->copyKeyedFrom(pixels, rect, srcOffset, ColorTransparentKey.pixel());
}
