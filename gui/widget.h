// The base of everything drawn in an editor: bounds, a dirty flag, whether it
// takes the mouse, and the window that owns it.
#pragma once

#include "canvas.h"
#include "geometry.h"
#include "lifetime.h"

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
    // Whether acceptDrop may take files: a drag over the widget is answered
    // with it before the names are known.
    virtual bool acceptsDrops() const;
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
    // The second press of a double-click, instead of a mouseDown; false
    // leaves it to mouseDown.
    virtual bool doubleClick(Canvas& canvas, PixelPoint where);
    // Wheel notches over the widget, positive away from the user (up);
    // modifiers through canvas.pollMouseButtons(). True when used.
    virtual bool mouseWheel(Canvas& canvas, PixelPoint where, float notches);

    // Goes dead when the widget is destroyed. A handler that calls out
    // (a listener, the host) checks it afterwards before touching the widget
    // again; so does a loop that tracks a drag step by step.
    LifeToken lifeToken() const { return lifetime.token(); }

    const PixelRect& getBounds() const { return bounds; }
    EditorWindow* getOwner() const { return owner; }

protected:
    PixelRect bounds;
    PixelRect mouseArea;
    EditorWindow* owner = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparent = false;
    Lifetime lifetime;
};
