// The base of everything drawn in an editor: bounds, a dirty flag, whether it
// takes the mouse, and the window that owns it.
#pragma once

#include "canvas.h"
#include "geometry.h"

class EditorWindow;

class Widget {
public:
    explicit Widget(const PixelRect& bounds);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void draw(Canvas& canvas);
    virtual void mouseDown(Canvas& canvas, PixelPoint where);
    // draw and mark clean when needsRedraw().
    virtual void redrawIfDirty(Canvas& canvas);
    // Files dropped on the widget (kind 0: file names); true when taken.
    virtual bool acceptDrop(const char* const* items, int count, int kind, PixelPoint where);
    virtual void focusLost(Canvas& canvas);
    virtual void focusGained(Canvas& canvas);
    virtual bool needsRedraw() const;
    virtual void setNeedsRedraw(bool dirty);
    virtual void enableMouse(bool enabled);
    virtual bool acceptsMouse() const;
    virtual void setMouseArea(const PixelRect& rect);
    virtual void getMouseArea(PixelRect& rect) const;
    virtual void setTransparent(bool on);
    virtual bool isTransparent() const;
    virtual void setOwner(EditorWindow* window);

    // Pointer tracking after a mouseDown that asked the window for it
    // (EditorWindow::beginTracking): each later pointer event of the gesture
    // arrives here, the buttons readable through canvas.pollMouseButtons().
    // Returns false when the gesture is over.
    virtual bool trackMouse(Canvas& canvas, PixelPoint where);
    // The gesture ends without its final event (the window or widget goes away).
    virtual void cancelTracking();

    const PixelRect& getBounds() const { return bounds; }
    EditorWindow* getOwner() const { return owner; }

protected:
    PixelRect bounds;
    PixelRect mouseArea;
    EditorWindow* owner = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparent = false;
};
