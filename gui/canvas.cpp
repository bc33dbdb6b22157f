/*
 * Implements Canvas drawing onto a PixelSurface, and OffscreenCanvas, which draws into a surface
 * of its own. Every drawing call goes through deviceContext(), which returns null once the owning
 * window's life token reports the window destroyed; from then on each call does nothing. Pen,
 * colours, line style and font are state: the setters store them and the drawing calls use them.
 * OffscreenCanvas points the base surface at its own memory, clears it, and later copies a region
 * onto another canvas in one transfer.
 */
#include "canvas.h"

#include <algorithm>

#include "editor_window.h"
#include "font_table.h"

Canvas::Canvas(EditorWindow* owner, PixelSurface* deviceContext, NativeWindow native)
    : surface(deviceContext), nativeWindow(native), window(owner) {
    // The token is taken now so that windowGone() can later detect the window's destruction; a
    // canvas made without a window never counts as gone.
    if (window) windowLife = window->lifeToken();
}

Canvas::~Canvas() {
    // A pass on the window's own surface ends by showing what it drew.
    if (window && !windowGone() && surface && surface == window->backingSurface()) window->presentDrawing();
}

void Canvas::moveTo(PixelPoint point) { pen = point; }

void Canvas::lineTo(PixelPoint point) {
    if (PixelSurface* target = deviceContext()) target->line(pen, point, lineColor.pixel(), lineStyle == kLineDotted);
    // The pen moves even when there is no surface to draw on, so later lineTo calls still start
    // from the expected point.
    pen = point;
}

void Canvas::strokeRect(const PixelRect& r) {
    moveTo({r.left, r.top});
    lineTo({r.right, r.top});
    lineTo({r.right, r.bottom});
    lineTo({r.left, r.bottom});
    lineTo({r.left, r.top});
}

void Canvas::fillRect(const PixelRect& r) {
    // Interior only, as an example: r {0,0,10,10} fills x and y from 1 through 9, which is 9 x 9
    // pixels.
    if (PixelSurface* target = deviceContext()) target->fill({r.left + 1, r.top + 1, r.right, r.bottom}, fillColor.pixel());
}

void Canvas::setLineColor(RgbaColor color) { lineColor = color; }

// Any value other than dotted is stored as solid.
void Canvas::setLineStyle(std::int32_t style) { lineStyle = style == kLineDotted ? kLineDotted : kLineSolid; }

void Canvas::setFillColor(RgbaColor color) { fillColor = color; }

void Canvas::setTextColor(RgbaColor color) { textColor = color; }

void Canvas::selectFont(std::int32_t id, std::int32_t size) {
    fontId = validFontId(id);
    // A size of 0 takes the default size of the font that validFontId's result selects in
    // kFontTable.
    fontSize = size == 0 ? kFontTable[fontId].defaultSize : size;
}

void Canvas::drawText(const char* text, const PixelRect& rect, bool opaque, std::int32_t align) {
    PixelSurface* target = deviceContext();
    if (!target || !text) return;
    TextLayout layout;
    if (!layoutText(fontId, fontSize, text, layout)) return;
    PixelRect box = rect;
    if (align != 1 && align != 2) box.left += 1;
    // Example: box height 20 and text height 12 give top = box.top + 4. Text taller than the box
    // starts above it and is clipped by renderText to box.
    const std::int32_t top = box.top + (box.height() - layout.height) / 2;
    std::int32_t x = box.left;
    // Example: box width 100 and text width 40 give x = left + 30 when centred, or right - 40 when
    // right-aligned.
    if (align == 1) x = box.left + (box.width() - layout.width) / 2;
    if (align == 2) x = box.right - layout.width;
    if (opaque) {
        const PixelRect cell{x, top, x + layout.width, top + layout.height};
        // The opaque background is the text cell intersected with the box, so it never paints
        // outside rect.
        target->fill({std::max(cell.left, box.left), std::max(cell.top, box.top), std::min(cell.right, box.right),
                      std::min(cell.bottom, box.bottom)},
                     fillColor.pixel());
    }
    renderText(*target, fontId, fontSize, text, x, top, textColor.pixel(), box);
}

MouseButtons Canvas::pollMouseButtons() const { return window && !windowGone() ? window->pointerButtons() : 0; }

void Canvas::getMousePosition(PixelPoint& point) const {
    point = window && !windowGone() ? window->pointerPosition() : PixelPoint{};
}

OffscreenCanvas::OffscreenCanvas(EditorWindow* owner, std::int32_t w, std::int32_t h, RgbaColor background)
    : Canvas(owner, nullptr, 0), width(w), height(h), backgroundColor(background), memory(w, h) {
    // An empty memory surface (for example zero width) leaves surface null, so every drawing call
    // on this canvas does nothing.
    if (!memory.empty()) surface = &memory;
    setFillColor(background);
    setLineColor(background);
    fillRect({0, 0, w, h});
    // fillRect skips the left and top edges, and the stroke covers them, so the whole surface gets
    // the background.
    strokeRect({0, 0, w, h});
}

// memory is destroyed before ~Canvas runs; clearing the pointer means the base destructor sees no
// surface and presents nothing.
OffscreenCanvas::~OffscreenCanvas() { surface = nullptr; }

void OffscreenCanvas::copyTo(Canvas& canvas, const PixelRect& destRect, PixelPoint srcPoint) {
    if (deviceContext() && canvas.deviceContext()) canvas.deviceContext()->copyFrom(memory, destRect, srcPoint);
}
