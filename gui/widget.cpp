/*
 * Gives every virtual of Widget its default: drawing, mouse-down and focus handlers do nothing,
 * the drop, tracking, double-click and wheel handlers decline with false, and the rest read or set
 * plain fields. The mouse area starts equal to the bounds.
 */
#include "widget.h"

Widget::Widget(const PixelRect& r) : bounds(r), mouseArea(r) {}
Widget::~Widget() = default;

void Widget::draw(Canvas&) {}
void Widget::mouseDown(Canvas&, PixelPoint) {}

// The flag is cleared after draw, so a draw that marks the widget dirty again has that undone
// here.
void Widget::redrawIfDirty(Canvas& canvas) {
    if (needsRedraw()) {
        draw(canvas);
        setNeedsRedraw(false);
    }
}

bool Widget::acceptDrop(const char* const*, int, int, PixelPoint) { return false; }
bool Widget::acceptsDrops() const { return false; }
void Widget::focusLost(Canvas&) {}
void Widget::focusGained(Canvas&) {}
bool Widget::needsRedraw() const { return dirty; }
void Widget::setNeedsRedraw(bool d) { dirty = d; }
void Widget::enableMouse(bool enabled) { mouseEnabled = enabled; }
bool Widget::acceptsMouse() const { return mouseEnabled; }
void Widget::setMouseArea(const PixelRect& rect) { mouseArea = rect; }
void Widget::getMouseArea(PixelRect& rect) const { rect = mouseArea; }
void Widget::setTransparent(bool on) { transparent = on; }
bool Widget::isTransparent() const { return transparent; }
void Widget::setOwner(EditorWindow* window) { owner = window; }
bool Widget::trackMouse(Canvas&, PixelPoint) { return false; }
void Widget::cancelTracking() {}
bool Widget::doubleClick(Canvas&, PixelPoint) { return false; }
bool Widget::mouseWheel(Canvas&, PixelPoint, float) { return false; }
