// Short-lived drawing contexts. A Canvas draws into a pixel surface: an editor
// window's backing surface (shown on screen when the canvas ends) or, for an
// OffscreenCanvas, a surface of its own that is then copied onto another
// canvas in one transfer.
//
// Pixel rules: lines leave out their last pixel; strokeRect includes the right
// and bottom edges; fillRect fills the interior (left + 1, top + 1) up to but
// not including (right, bottom).
#pragma once

#include <cstdint>

#include "geometry.h"
#include "lifetime.h"
#include "pixel_surface.h"

class EditorWindow;

// The host's and our own native windows (0 for none): X11 window ids, or
// Windows HWNDs, which are pointer-sized (an unsigned long would cut them on
// 64-bit Windows).
using NativeWindow = std::uintptr_t;

// Buttons and modifier keys held down, as a bit set.
using MouseButtons = std::int32_t;
inline constexpr MouseButtons kMouseLeft = 1;
inline constexpr MouseButtons kMouseMiddle = 2;
inline constexpr MouseButtons kMouseRight = 4;
inline constexpr MouseButtons kMouseShift = 8;
inline constexpr MouseButtons kMouseControl = 16;
inline constexpr MouseButtons kMouseAlt = 32;

inline constexpr std::int32_t kLineSolid = 0;
inline constexpr std::int32_t kLineDotted = 1;

class Canvas {
public:
    // deviceContext is the surface drawn into (may be null: then nothing draws).
    Canvas(EditorWindow* window, PixelSurface* deviceContext, NativeWindow nativeWindow);
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void moveTo(PixelPoint point);
    void lineTo(PixelPoint point);
    void strokeRect(const PixelRect& rect);
    void fillRect(const PixelRect& rect);
    void setLineColor(RgbaColor color);
    void setLineStyle(std::int32_t style);
    void setFillColor(RgbaColor color);
    void setTextColor(RgbaColor color);
    void selectFont(std::int32_t fontId, std::int32_t size);
    // One line, vertically centred in rect; align 1 centred, 2 right, else
    // left with rect's left edge moved in by one pixel. Opaque puts the fill
    // colour behind the text. Clipped to rect.
    void drawText(const char* text, const PixelRect& rect, bool opaque, std::int32_t align);

    // The buttons and modifiers held down, and the pointer in window
    // coordinates, as the owning window knows them (none without a window).
    MouseButtons pollMouseButtons() const;
    void getMousePosition(PixelPoint& point) const;

    // Null once the window the canvas was made on has been destroyed (the
    // host closed the editor from inside a callback): it then draws nowhere.
    PixelSurface* deviceContext() const { return windowGone() ? nullptr : surface; }
    EditorWindow* getWindow() const { return window; }
    NativeWindow getNativeWindow() const { return nativeWindow; }
    RgbaColor getLineColor() const { return lineColor; }
    RgbaColor getFillColor() const { return fillColor; }
    RgbaColor getTextColor() const { return textColor; }
    std::int32_t getLineStyle() const { return lineStyle; }
    std::int32_t getFontId() const { return fontId; }
    std::int32_t getFontSize() const { return fontSize; }
    PixelPoint getPenPosition() const { return pen; }

protected:
    bool windowGone() const { return window && !windowLife; }

    PixelSurface* surface;
    NativeWindow nativeWindow;
    EditorWindow* window;
    LifeToken windowLife;
    std::int32_t fontId = 3;
    std::int32_t fontSize = 12;
    RgbaColor textColor = ColorWhite;
    std::int32_t lineWidth = 1;
    RgbaColor lineColor = ColorWhite;
    RgbaColor fillColor = ColorBlack;
    std::int32_t lineStyle = kLineSolid;
    PixelPoint pen{};
};

class OffscreenCanvas : public Canvas {
public:
    // A surface of width x height filled with background.
    OffscreenCanvas(EditorWindow* window, std::int32_t width, std::int32_t height, RgbaColor background);
    ~OffscreenCanvas() override;

    // Plain copy of destRect's size from srcPoint of this surface to destRect on canvas.
    void copyTo(Canvas& canvas, const PixelRect& destRect, PixelPoint srcPoint);

    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }

private:
    std::int32_t width;
    std::int32_t height;
    RgbaColor backgroundColor;
    PixelSurface memory;
};
