// The bitmap-skinned controls every editor is built from. Each shows one
// normalized value and reports changes to a ValueListener (the editor).
#pragma once

#include <cstdint>

#include "canvas.h"
#include "relaxed.h"
#include "widget.h"

class SkinBitmap;
class ValueControl;

class ValueListener {
public:
    virtual ~ValueListener() = default;
    virtual void valueChanged(Canvas& canvas, ValueControl* control) = 0;
};

// Fader styles.
inline constexpr std::int32_t FaderOriginLeft = 8;
inline constexpr std::int32_t FaderOriginRight = 16;
inline constexpr std::int32_t FaderOriginTop = 32;
inline constexpr std::int32_t FaderOriginBottom = 64;
// Meter style (vertical otherwise).
inline constexpr std::int32_t MeterHorizontal = 1;
// Display styles.
inline constexpr std::int32_t DisplayShadowText = 4;
inline constexpr std::int32_t Display3DIn = 0x80;
inline constexpr std::int32_t Display3DOut = 0x100;
inline constexpr std::int32_t DisplayNoText = 0x800;
inline constexpr std::int32_t DisplayNoDraw = 0x1000;
// Display alignment.
inline constexpr std::int32_t AlignLeft = 0;
inline constexpr std::int32_t AlignCenter = 1;
inline constexpr std::int32_t AlignRight = 2;

class ValueControl : public Widget {
public:
    // background is retained (may be null).
    ValueControl(const PixelRect& bounds, ValueListener* listener, std::int32_t tag, SkinBitmap* background);
    ~ValueControl() override;

    void draw(Canvas& canvas) override = 0;
    // True when the value differs from the last drawn one or the dirty flag is set.
    bool needsRedraw() const override;
    void setNeedsRedraw(bool dirty) override;

    // The editor's throttled idle, while the user drags.
    virtual void idleWhileTracking();
    // Setters and getters only store and return: no clamping, no redraw.
    // The value may be set from any thread (the host's parameter changes).
    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    virtual void setMin(float v) { minimum = v; }
    virtual float getMin() const { return minimum; }
    virtual void setMax(float v) { maximum = v; }
    virtual float getMax() const { return maximum; }
    virtual void setLastDrawnValue(float v) { lastDrawnValue = v; }
    virtual float getLastDrawnValue() const { return lastDrawnValue; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setBackground(SkinBitmap* bitmap);
    virtual SkinBitmap* getBackground() const { return background; }

    ValueListener* getListener() const { return listener; }
    std::int32_t getTag() const { return tag; }

protected:
    ValueListener* listener;
    std::int32_t tag;
    Relaxed<float> lastDrawnValue{1.0f};
    Relaxed<float> defaultValue{0.5f};
    Relaxed<float> value{0.0f};
    Relaxed<float> minimum{0.0f};
    Relaxed<float> maximum{1.0f};
    SkinBitmap* background = nullptr;
};

// A two-state switch; its bitmap holds "off" in the upper half, "on" in the lower.
class ToggleButton : public ValueControl {
public:
    ToggleButton(const PixelRect& bounds, ValueListener* listener, std::int32_t tag, SkinBitmap* bitmap);
    void draw(Canvas& canvas) override;
    void mouseDown(Canvas& canvas, PixelPoint where) override;
};

// A text read-out of the value, over a background bitmap or a plain box.
class ValueDisplay : public ValueControl {
public:
    using Converter = void (*)(float value, char* text);
    using ConverterWithData = void (*)(float value, char* text, void* data);
    static constexpr std::size_t kTextSize = 256;

    ValueDisplay(const PixelRect& bounds, SkinBitmap* background, std::int32_t style);
    void draw(Canvas& canvas) override;
    // The text draw shows for the current value, into kTextSize bytes.
    void formatText(char* text) const;
    // Draws text over bitmap (or the background, or a box without either).
    void drawText(Canvas& canvas, const char* text, SkinBitmap* bitmap);

    virtual void setFontId(std::int32_t id);
    virtual void setTextColor(RgbaColor c);
    virtual void setFillColor(RgbaColor c);
    virtual void setBorderColor(RgbaColor c);
    virtual void setDropShadowColor(RgbaColor c);
    virtual void setAlignment(std::int32_t align);
    virtual void setBackgroundOffset(PixelPoint offset) { backgroundOffset = offset; }
    virtual void setConverterWithData(ConverterWithData fn, void* data);
    virtual void setConverter(Converter fn) { converter = fn; }
    virtual void setStyle(std::int32_t s);
    virtual std::int32_t getStyle() const { return style; }
    virtual void setTextTransparent(bool on) { textTransparent = on; }
    virtual bool isTextTransparent() const { return textTransparent; }

    std::int32_t getFontId() const { return fontId; }
    std::int32_t getAlignment() const { return alignment; }
    RgbaColor getTextColor() const { return textColor; }

private:
    std::int32_t alignment = AlignCenter;
    std::int32_t style;
    std::int32_t fontId = 3;
    RgbaColor textColor = ColorWhite;
    RgbaColor fillColor = ColorBlack;
    RgbaColor borderColor = ColorBlack;
    RgbaColor shadowColor = ColorRed;
    PixelPoint backgroundOffset{};
    void* converterData = nullptr;
    bool textTransparent = true;
    Converter converter = nullptr;
    ConverterWithData converterWithData = nullptr;
};

// What the two faders share: the handle, its travel, the drag, the wheel and
// the reset to the default. Vertical faders move along y, horizontal ones
// along x.
class Fader : public ValueControl {
public:
    // A wheel notch moves the value by this much of its range, with Shift by the fine step.
    static constexpr float kWheelStep = 1.0f / 50.0f;
    static constexpr float kFineWheelStep = 1.0f / 500.0f;

    void draw(Canvas& canvas) override;
    // Left (or left + Shift) starts a drag: the gesture begins, the first
    // step runs at the click, the window routes the rest of the pointer
    // events to trackMouse. Left + Control resets to the default.
    void mouseDown(Canvas& canvas, PixelPoint where) override;
    bool trackMouse(Canvas& canvas, PixelPoint where) override;
    void cancelTracking() override;
    // A double-click resets to the default, like a Control-click.
    bool doubleClick(Canvas& canvas, PixelPoint where) override;
    // Each wheel event is a gesture of its own: begin, the change, end.
    bool mouseWheel(Canvas& canvas, PixelPoint where, float notches) override;

    // One step of a drag: the pointer at where, the buttons as the canvas
    // polls them. Returns whether the drag goes on. False also when the host
    // closed the editor (or the effect) during the step: then neither this
    // fader, nor its window, nor the canvas may be touched again; a loop
    // that polls the pointer checks its window's lifeToken() before going on.
    bool dragStep(Canvas& canvas, PixelPoint where);

    virtual void setTransparentHandle(bool on) { transparentHandle = on; }
    virtual void setJumpToClick(bool on) { jumpToClick = on; }
    virtual bool isJumpToClick() const { return jumpToClick; }
    virtual void setHandleOffset(PixelPoint offset) { handleOffset = offset; }
    virtual void setHandleBitmap(SkinBitmap* bitmap);
    virtual SkinBitmap* getHandleBitmap() const { return handleBitmap; }

    std::int32_t getHandlePosition() const { return handlePosition; }
    bool isDragging() const { return inGesture; }
    ~Fader() override;

protected:
    Fader(bool vertical, const PixelRect& bounds, ValueListener* listener, std::int32_t tag, std::int32_t minPos,
          std::int32_t maxPos, SkinBitmap* handle, SkinBitmap* background, PixelPoint backgroundOffset,
          std::int32_t style);

private:
    // The host hears of a gesture through the window; false when it closed the editor meanwhile.
    bool beginGesture();
    void endGesture();
    void resetToDefault(Canvas& canvas);
    void updateHandleSize();

    bool vertical;
    SkinBitmap* handleBitmap = nullptr;
    std::int32_t handleWidth = 1;
    std::int32_t handleHeight = 1;
    PixelPoint backgroundOffset;
    PixelPoint handleOffset{};
    std::int32_t minPos;
    std::int32_t maxPos;
    std::int32_t style;
    std::int32_t handlePosition;
    bool transparentHandle = true;
    bool jumpToClick = true;
    std::int32_t travelMin = 0;
    std::int32_t travelMax = 0;
    std::int32_t boundsWidth;
    std::int32_t boundsHeight;

    // The gesture in progress (a drag, or a wheel step).
    bool inGesture = false;
    std::int32_t grabPoint = 0;
    float anchor = 0.0f;
    MouseButtons lastSeen = 0;
};

class VerticalFader : public Fader {
public:
    VerticalFader(const PixelRect& r, ValueListener* l, std::int32_t t, std::int32_t min, std::int32_t max,
                  SkinBitmap* handle, SkinBitmap* back, PixelPoint offset, std::int32_t s)
        : Fader(true, r, l, t, min, max, handle, back, offset, s) {}
};

class HorizontalFader : public Fader {
public:
    HorizontalFader(const PixelRect& r, ValueListener* l, std::int32_t t, std::int32_t min, std::int32_t max,
                  SkinBitmap* handle, SkinBitmap* back, PixelPoint offset, std::int32_t s)
        : Fader(false, r, l, t, min, max, handle, back, offset, s) {}
};

// A meter drawn by splitting an "on" and an "off" bitmap at the value; it
// rises at once and falls by at most one decay step per redraw.
class LedMeter : public ValueControl {
public:
    LedMeter(const PixelRect& bounds, SkinBitmap* onBitmap, SkinBitmap* offBitmap, std::int32_t ledCount,
             std::int32_t style);
    ~LedMeter() override;
    void draw(Canvas& canvas) override;
    virtual void setDecayStep(float step) { decayStep = step; }

    const PixelRect& getOnRect() const { return onRect; }
    const PixelRect& getOffRect() const { return offRect; }

private:
    SkinBitmap* onBitmap;
    SkinBitmap* offBitmap;
    std::int32_t ledCount;
    std::int32_t style;
    float decayStep = 1.0f;
    PixelRect onRect;
    PixelRect offRect;
};
