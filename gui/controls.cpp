/*
 * Implements the bitmap-skinned value controls. Each ValueControl holds a relaxed atomic value and
 * the value it last drew: needsRedraw compares the two, and draw records the drawn value. Bitmaps
 * are shared through retain and release, which retainAndSwap pairs. Faders turn pointer positions
 * and wheel notches into values from 0 to 1. They wrap each drag or wheel step in a gesture that
 * the owner window reports to the host as begin and end edits. After every callback they check a
 * LifeToken, because the host may destroy the editor inside a callback. LedMeter clamps and decays
 * its value while drawing.
 */
#include "controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor_window.h"
#include "gui_editor.h"
#include "skin_bitmap.h"

namespace {
void drawBitmap(SkinBitmap* bitmap, Canvas& canvas, const PixelRect& rect, PixelPoint from, bool transparent) {
    // A null bitmap draws nothing.
    if (!bitmap) return;
    if (transparent)
        bitmap->drawTransparent(canvas, rect, from);
    else
        bitmap->draw(canvas, rect, from);
}

// Retaining before releasing keeps a bitmap alive when it is swapped for itself.
void retainAndSwap(SkinBitmap*& slot, SkinBitmap* bitmap) {
    if (bitmap) bitmap->retain();
    if (slot) slot->release();
    slot = bitmap;
}

// A float pixel offset made safe to truncate into an int.
std::int32_t truncatePixels(double v) {
    // NaN (the only value unequal to itself) becomes 0; values at or below -1e6, including minus
    // infinity, clamp. Values in range truncate toward zero, so 3.7 becomes 3 and -2.5 becomes -2.
    if (!(v > -1.0e6)) return v != v ? 0 : -1000000;
    if (v > 1.0e6) return 1000000;
    return static_cast<std::int32_t>(v);
}
}  // namespace

// ValueControl

ValueControl::ValueControl(const PixelRect& r, ValueListener* l, std::int32_t t, SkinBitmap* bitmap)
    : Widget(r), listener(l), tag(t) {
    retainAndSwap(background, bitmap);
}

ValueControl::~ValueControl() {
    if (background) background->release();
}

bool ValueControl::needsRedraw() const { return value.load() != lastDrawnValue.load() || dirty; }

void ValueControl::setNeedsRedraw(bool d) {
    dirty = d;
    // Marking dirty also picks a last-drawn value that cannot equal the current one: -1, or 0 when
    // the value is -1. Clearing records the current value as drawn.
    if (d)
        lastDrawnValue = value.load() == -1.0f ? 0.0f : -1.0f;
    else
        lastDrawnValue = value.load();
}

void ValueControl::idleWhileTracking() {
    // Forwards to the editor only when an owner window with an editor exists.
    if (owner && owner->getEditor()) owner->getEditor()->idleWhileTracking();
}

void ValueControl::setBackground(SkinBitmap* bitmap) { retainAndSwap(background, bitmap); }

// ToggleButton

ToggleButton::ToggleButton(const PixelRect& r, ValueListener* l, std::int32_t t, SkinBitmap* bitmap)
    : ValueControl(r, l, t, bitmap) {}

void ToggleButton::draw(Canvas& canvas) {
    // Any nonzero value draws the lower half: with a bitmap 40 pixels high, the source starts at y
    // 20.
    const std::int32_t yOffset = value.load() != 0.0f && background ? background->getHeight() / 2 : 0;
    drawBitmap(background, canvas, bounds, {0, yOffset}, isTransparent());
    setNeedsRedraw(false);
}

void ToggleButton::mouseDown(Canvas& canvas, PixelPoint) {
    // Acts only when the polled buttons include Left.
    if (!acceptsMouse() || !(canvas.pollMouseButtons() & kMouseLeft)) return;
    // Only a value of 1 (or more) counts as on: anything below switches on.
    value = std::trunc(value.load()) != 0.0f ? 0.0f : 1.0f;
    // The button redraws before the listener hears of the change.
    draw(canvas);
    if (listener) listener->valueChanged(canvas, this);
}

// ValueDisplay

ValueDisplay::ValueDisplay(const PixelRect& r, SkinBitmap* bitmap, std::int32_t s)
    : ValueControl(r, nullptr, 0, bitmap), style(s) {}

void ValueDisplay::draw(Canvas& canvas) {
    char text[kTextSize] = {};
    formatText(text);
    drawText(canvas, text, nullptr);
}

// converterWithData takes precedence over converter. Without either, the value prints with two
// decimals, so 0.5 gives "0.50".
void ValueDisplay::formatText(char* text) const {
    text[0] = '\0';
    if (converterWithData)
        converterWithData(value, text, converterData);
    else if (converter)
        converter(value, text);
    else
        std::snprintf(text, kTextSize, "%2.2f", static_cast<double>(value.load()));
    // Terminates the text whatever a converter wrote into the buffer.
    text[kTextSize - 1] = '\0';
}

void ValueDisplay::drawText(Canvas& canvas, const char* text, SkinBitmap* bitmap) {
    // With NoDraw the display is marked clean without painting, so it does not keep asking for a
    // redraw.
    if (style & DisplayNoDraw) {
        setNeedsRedraw(false);
        return;
    }
    SkinBitmap* picture = bitmap ? bitmap : background;
    const bool threeD = (style & (Display3DIn | Display3DOut)) != 0;
    if (picture) {
        drawBitmap(picture, canvas, bounds, backgroundOffset, isTransparent());
    } else if (!isTransparent()) {
        canvas.setFillColor(fillColor);
        canvas.fillRect(bounds);
        if (!threeD) {
            canvas.setLineColor(borderColor);
            canvas.strokeRect(bounds);
        }
    }
    // A bevel: 3DIn draws the top and left edges in the fill colour and the bottom and right edges
    // in the border colour, and 3DOut swaps them. The top line runs to right + 1 because lines
    // leave out their last pixel.
    if (threeD) {
        const bool in = (style & Display3DIn) != 0;
        canvas.setLineColor(in ? fillColor : borderColor);
        canvas.moveTo({bounds.left, bounds.bottom});
        canvas.lineTo({bounds.left, bounds.top});
        canvas.lineTo({bounds.right + 1, bounds.top});
        canvas.setLineColor(in ? borderColor : fillColor);
        canvas.moveTo({bounds.right, bounds.top + 1});
        canvas.lineTo({bounds.right, bounds.bottom});
        canvas.lineTo({bounds.left, bounds.bottom});
    }
    if (!(style & DisplayNoText) && text) {
        // A size of 0 takes the font's default size.
        canvas.selectFont(fontId, 0);
        // An opaque text background is the display's fill colour.
        if (!textTransparent) canvas.setFillColor(fillColor);
        if (style & DisplayShadowText) {
            canvas.setTextColor(shadowColor);
            // The shadow is drawn first, one pixel down and right, so the main text lands on top
            // of it.
            canvas.drawText(text, bounds.offset(1, 1), !textTransparent, alignment);
        }
        canvas.setTextColor(textColor);
        canvas.drawText(text, bounds, !textTransparent, alignment);
    }
    setNeedsRedraw(false);
}

void ValueDisplay::setFontId(std::int32_t id) {
    // The setters mark the display dirty only on a real change. Colours compare RGB only, so a
    // change of alpha alone does not cause a redraw.
    if (id != fontId) setNeedsRedraw(true);
    fontId = id;
}

void ValueDisplay::setTextColor(RgbaColor c) {
    if (!c.sameRgb(textColor)) setNeedsRedraw(true);
    textColor = c;
}

void ValueDisplay::setFillColor(RgbaColor c) {
    if (!c.sameRgb(fillColor)) setNeedsRedraw(true);
    fillColor = c;
}

void ValueDisplay::setBorderColor(RgbaColor c) {
    if (!c.sameRgb(borderColor)) setNeedsRedraw(true);
    borderColor = c;
}

void ValueDisplay::setDropShadowColor(RgbaColor c) {
    if (!c.sameRgb(shadowColor)) setNeedsRedraw(true);
    shadowColor = c;
}

void ValueDisplay::setAlignment(std::int32_t align) {
    if (align != alignment) setNeedsRedraw(true);
    alignment = align;
}

void ValueDisplay::setConverterWithData(ConverterWithData fn, void* data) {
    converterWithData = fn;
    converterData = data;
}

void ValueDisplay::setStyle(std::int32_t s) {
    if (s != style) setNeedsRedraw(true);
    style = s;
}

// Faders

Fader::Fader(bool isVertical, const PixelRect& r, ValueListener* l, std::int32_t t, std::int32_t min,
             std::int32_t max, SkinBitmap* handle, SkinBitmap* bitmap, PixelPoint offset, std::int32_t s)
    : ValueControl(r, l, t, bitmap),
      vertical(isVertical),
      backgroundOffset(offset),
      minPos(min),
      maxPos(max),
      style(s),
      handlePosition(max),
      boundsWidth(r.width()),
      boundsHeight(r.height()) {
    // handlePosition starts at maxPos until the first draw computes it.
    retainAndSwap(handleBitmap, handle);
    updateHandleSize();
}

Fader::~Fader() {
    if (handleBitmap) handleBitmap->release();
}

void Fader::updateHandleSize() {
    // A missing (or empty) handle bitmap moves a 1 x 1 handle.
    handleWidth = handleBitmap ? std::max(1, handleBitmap->getWidth()) : 1;
    handleHeight = handleBitmap ? std::max(1, handleBitmap->getHeight()) : 1;
    // travelMin and travelMax are in the offscreen's local coordinates. Example: vertical,
    // bounds.top 100, minPos 110, maxPos 190, handle height 20 give travelMin 10 and travelMax
    // 110.
    const std::int32_t origin = vertical ? bounds.top : bounds.left;
    travelMin = minPos - origin;
    travelMax = (vertical ? handleHeight : handleWidth) + maxPos - origin;
}

void Fader::setHandleBitmap(SkinBitmap* bitmap) {
    retainAndSwap(handleBitmap, bitmap);
    updateHandleSize();
}

void Fader::draw(Canvas& canvas) {
    // Without the origin style, p = 1 - value, so value 1 puts the handle at the low end. Example:
    // range 80 and value 0.25 give p 0.75 and travel 60.
    const float p = (style & (vertical ? FaderOriginTop : FaderOriginLeft)) ? value.load() : 1.0f - value.load();
    // The background and handle are composed off screen and reach the canvas in one copy.
    OffscreenCanvas offscreen(owner, boundsWidth, boundsHeight, ColorBlack);
    drawBitmap(background, offscreen, {0, 0, boundsWidth, boundsHeight}, backgroundOffset, isTransparent());

    const std::int32_t travel = truncatePixels(static_cast<double>(maxPos - minPos) * static_cast<double>(p));
    PixelRect handle;
    if (vertical) {
        handle.left = handleOffset.x;
        handle.right = handle.left + handleWidth;
        handle.top = std::max(travel + handleOffset.y, travelMin);
        handle.bottom = std::min(handle.top + handleHeight, travelMax);
    } else {
        handle.top = handleOffset.y;
        handle.bottom = handle.top + handleHeight;
        handle.left = std::max(travel + handleOffset.x, travelMin);
        handle.right = std::min(handle.left + handleWidth, travelMax);
    }
    drawBitmap(handleBitmap, offscreen, handle, {0, 0}, transparentHandle);
    offscreen.copyTo(canvas, bounds, {0, 0});
    // Stored in window coordinates for mouseDown's hit test.
    handlePosition = vertical ? bounds.top + handle.top : bounds.left + handle.left;
    setNeedsRedraw(false);
}

void Fader::mouseDown(Canvas& canvas, PixelPoint where) {
    if (!acceptsMouse() || inGesture) return;
    const MouseButtons b = canvas.pollMouseButtons();
    // Only Left alone, or Left with Shift, starts a drag; other modifiers do nothing, except Left
    // with Control, which resets.
    if (b == kMouseLeft || b == (kMouseLeft | kMouseShift)) {
        const std::int32_t handleSize = vertical ? handleHeight : handleWidth;
        if (jumpToClick) {
            // Puts the handle's centre under the pointer: minPos 110 and a handle of 20 give
            // grabPoint 119, so a click at 119 gives value 0.
            grabPoint = minPos + handleSize / 2 - 1;
        } else {
            const bool onHandle =
                vertical ? where.x >= bounds.left && where.x <= bounds.left + handleWidth &&
                               where.y >= handlePosition && where.y <= handlePosition + handleHeight
                         : where.x >= handlePosition && where.x <= handlePosition + handleWidth &&
                               where.y >= bounds.top && where.y <= bounds.top + handleHeight;
            if (!onHandle) return;
            // Keeps the handle under the point where it was grabbed.
            grabPoint = minPos + ((vertical ? where.y : where.x) - handlePosition);
        }
        anchor = value;
        lastSeen = b;
        // False means the editor may be gone, so nothing here may be touched.
        if (!beginGesture()) return;
        // The first step runs at once, at the click; the rest follow the
        // pointer events until the button is released.
        dragStep(canvas, where);
    } else if (b == (kMouseLeft | kMouseControl)) {
        resetToDefault(canvas);
    }
}

bool Fader::trackMouse(Canvas& canvas, PixelPoint where) { return inGesture && dragStep(canvas, where); }

bool Fader::beginGesture() {
    // Taken before any callback; it turns false if this fader is destroyed during one.
    const LifeToken self = lifeToken();
    inGesture = true;
    // Tracked from the start: a close from inside any of the gesture's
    // callbacks ends it (cancelTracking), so the host hears the end of every begin.
    if (owner) {
        owner->beginTracking(this);
        // beginTracking can close the editor, so the check comes before notifyBeginEdit.
        if (!self) return false;
        owner->notifyBeginEdit(tag);
    }
    // A close during notifyBeginEdit runs cancelTracking, which clears inGesture.
    return self && inGesture;
}

void Fader::endGesture() {
    inGesture = false;
    if (!owner) return;
    owner->releaseTracking(this);
    owner->notifyEndEdit(tag);
}

void Fader::resetToDefault(Canvas& canvas) {
    value = defaultValue.load();
    // The listener hears only when the value differs from the drawn one or the control is dirty.
    if (needsRedraw() && listener) listener->valueChanged(canvas, this);
}

bool Fader::doubleClick(Canvas& canvas, PixelPoint) {
    if (!acceptsMouse() || inGesture) return false;
    resetToDefault(canvas);
    return true;
}

bool Fader::mouseWheel(Canvas& canvas, PixelPoint, float notches) {
    // NaN notches are rejected.
    if (!acceptsMouse() || inGesture || !(notches == notches)) return false;
    const float step = (canvas.pollMouseButtons() & kMouseShift) ? kFineWheelStep : kWheelStep;
    // Example: value 0.5 and 2 notches give 0.54, or 0.504 with Shift; the result is clamped to
    // 0..1, with NaN going to 0.
    float v = value + notches * step;
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    if (v == value.load()) return true;  // at its end already: nothing to tell the host
    const LifeToken self = lifeToken();
    if (!beginGesture()) return true;
    value = v;
    if (needsRedraw() && listener) listener->valueChanged(canvas, this);
    // The gesture ends only if the fader survived and no cancel ended it already.
    if (self && inGesture) endGesture();
    return true;
}

bool Fader::dragStep(Canvas& canvas, PixelPoint where) {
    const LifeToken self = lifeToken();
    const MouseButtons s = canvas.pollMouseButtons();
    if (s & kMouseLeft) {
        // When Shift is newly part of a change in buttons, the anchor restarts at the current
        // value, so fine movement starts where the handle is.
        if (s != lastSeen && (s & kMouseShift)) {
            lastSeen = s;
            anchor = value;
        }
        if (!(s & kMouseShift)) anchor = value;
        const std::int32_t pos = vertical ? where.y : where.x;
        // Example: pos 150, grabPoint 110 and range 80 give 0.5. With Shift, anchor 0.5 and a raw
        // 0.7 give 0.52.
        float v = static_cast<float>(pos - grabPoint) / static_cast<float>(maxPos - minPos);
        if (style & (vertical ? FaderOriginBottom : FaderOriginRight)) v = 1.0f - v;
        if (s & kMouseShift) v = anchor + (v - anchor) * 0.1f;
        if (!(v >= 0.0f)) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        value = v;
        if (needsRedraw() && listener) listener->valueChanged(canvas, this);
        // The listener may have closed the editor.
        if (!self || !inGesture) return false;
        idleWhileTracking();
        if (!self || !inGesture) return false;
        // The drag goes on only with exactly Left, or Left with Shift; a release or any other
        // combination ends the gesture.
        if (s == kMouseLeft || s == (kMouseLeft | kMouseShift)) return true;
    }
    endGesture();
    return false;
}

void Fader::cancelTracking() {
    // Ends the gesture without releaseTracking, but still sends the end edit, so the host's begin
    // and end stay paired.
    if (!inGesture) return;
    inGesture = false;
    if (owner) owner->notifyEndEdit(tag);
}

// LedMeter

LedMeter::LedMeter(const PixelRect& r, SkinBitmap* on, SkinBitmap* off, std::int32_t count, std::int32_t s)
    : ValueControl(r, nullptr, 0, nullptr), onBitmap(nullptr), offBitmap(nullptr), ledCount(count), style(s) {
    retainAndSwap(onBitmap, on);
    retainAndSwap(offBitmap, off);
    // Orders the corners so that left is at most right and top is at most bottom.
    const PixelRect normal{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                           std::max(r.top, r.bottom)};
    onRect = offRect = normal;
}

LedMeter::~LedMeter() {
    if (onBitmap) onBitmap->release();
    if (offBitmap) offBitmap->release();
}

void LedMeter::draw(Canvas& canvas) {
    // Without an on bitmap the meter draws nothing.
    if (!onBitmap) return;
    const float low = getMin(), high = getMax();
    float v = value;
    if (!(v >= low)) v = low;
    if (v > high) v = high;
    // The meter rises at once but falls by at most decayStep per draw: last 0.8, step 0.1 and a
    // new 0.3 show 0.7. The shown value is written back to value.
    float fallen = lastDrawnValue - decayStep;
    if (fallen < low) fallen = low;
    if (fallen > v) v = fallen;
    value = v;
    lastDrawnValue = v;

    const float count = static_cast<float>(std::max(1, ledCount));
    PixelPoint onSource{}, offSource{};
    if (style & MeterHorizontal) {
        // Example: 10 LEDs, v 0.46 and an on bitmap 200 wide give 5 lit and d 100; the on part is
        // left of d and the off part from d.
        const float lit = std::trunc(count * v + 0.5f);
        const std::int32_t d = truncatePixels(static_cast<double>(lit / count * static_cast<float>(onBitmap->getWidth())));
        onRect.right = bounds.left + d;
        offRect.left = bounds.left + d;
        offSource = {d, 0};
    } else {
        // Example: high 1, v 0.46, 10 LEDs and height 200 give 5 dark and d 100; the off part is
        // above d, and the on part below it, taken from source row d.
        const float dark = std::trunc((high - v) * count + 0.5f);
        const std::int32_t d =
            truncatePixels(static_cast<double>(dark / count * static_cast<float>(onBitmap->getHeight())));
        offRect.bottom = bounds.top + d;
        onRect.top = bounds.top + d;
        onSource = {0, d};
    }
    // The off part is drawn before the on part.
    drawBitmap(offBitmap, canvas, offRect, offSource, isTransparent());
    drawBitmap(onBitmap, canvas, onRect, onSource, isTransparent());
}
