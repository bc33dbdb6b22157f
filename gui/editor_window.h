// The editor's top-level widget: it owns the child widgets, draws the
// background bitmap and routes painting, pointer input and dropped files to
// its children. With a parent window (an X11 window id or a Windows HWND from
// effEditOpen) it creates a child window inside it; without one it draws only
// into its backing surface (headless use: screenshots, tests).
#pragma once

#include <cstdint>

#include "canvas.h"
#include "native_window.h"
#include "pixel_surface.h"
#include "widget.h"

class GuiEditor;
class SkinBitmap;

class EditorWindow : public Widget {
public:
    EditorWindow(const PixelRect& bounds, void* parentWindow, GuiEditor* editor);
    ~EditorWindow() override;

    void draw(Canvas& canvas) override;
    void mouseDown(Canvas& canvas, PixelPoint where) override;
    void redrawIfDirty(Canvas& canvas) override;
    bool acceptDrop(const char* const* items, int count, int kind, PixelPoint where) override;

    virtual bool addChild(Widget* widget);
    // The widget is not destroyed.
    virtual bool removeChild(Widget* widget);
    // Destroys every child.
    virtual bool removeAllChildren();
    virtual bool hasChild(Widget* widget) const;

    void createNativeWindow();
    void setDropEnabled(bool enabled);
    // Redraws the dirty children, once the first full paint has happened.
    void redrawDirty();
    // Draws widget if it is a child, else the whole window.
    void redrawNow(Widget* widget = nullptr);
    void setBackground(SkinBitmap* bitmap);
    SkinBitmap* getBackground() const { return background; }
    void notifyBeginEdit(std::int32_t tag);
    void notifyEndEdit(std::int32_t tag);
    void getMousePosition(PixelPoint& point);

    // What a paint (Expose) event does: a full draw, shown at once.
    void paint();

    // Pointer input: from the window's X events, or synthesized by a caller
    // (headless use, tests). buttons is the MouseButtons state with the event
    // applied (a press includes its button, a release no longer does).
    // A press with the time of its event (milliseconds, any clock that only
    // wraps) may be the second of a double-click; one without never is.
    void pointerDown(PixelPoint where, MouseButtons buttons);
    void pointerDown(PixelPoint where, MouseButtons buttons, std::uint32_t time);
    void pointerMoved(PixelPoint where, MouseButtons buttons);
    void pointerUp(PixelPoint where, MouseButtons buttons);
    // Wheel notches at where, positive away from the user; buttons as above.
    void pointerWheel(PixelPoint where, MouseButtons buttons, float notches);
    // Files dropped at where (window coordinates); what acceptDrop answered.
    bool dropFiles(const char* const* names, int count, PixelPoint where);
    // Whether a widget under where takes dropped files (a drag's answer).
    bool acceptsDropAt(PixelPoint where) const;
    // A widget's gesture (a drag, a wheel step) starts: the window routes the
    // rest of the pointer events to it and ends it if the window goes away.
    void beginTracking(Widget* widget);
    // The widget ended its gesture itself.
    void releaseTracking(Widget* widget);
    // Ends the gesture in progress, with the widget's cancelTracking (a fader
    // tells the host the edit ends, and the host may close the editor there).
    void endGesture();
    Widget* trackingWidget() const { return tracking; }

    // Two presses make a double-click within this time and distance.
    static constexpr std::uint32_t kDoubleClickMilliseconds = 400;
    static constexpr std::int32_t kDoubleClickDistance = 4;

    // Buttons and pointer position: the current event's while one is being
    // handled, else the X pointer (native) or the last synthesized input.
    MouseButtons pointerButtons() const;
    PixelPoint pointerPosition() const;

    // Whether an editor opened with parent finds its window here already:
    // the same parent, and the native window still alive in it.
    bool showsIn(void* parent) const;

    GuiEditor* getEditor() const { return editor; }
    void detachEditor() { editor = nullptr; }
    bool isOpen() const { return open; }
    bool isFirstPaintPending() const { return firstPaintPending; }
    bool isDropEnabled() const { return dropEnabled; }
    NativeWindow getNativeHandle() const { return nativeHandle; }
    NativeWindow getParentHandle() const { return parentHandle; }
    std::int32_t getChildCount() const { return childCount; }
    Widget* getChild(std::int32_t i) const { return i >= 0 && i < childCount ? children[i] : nullptr; }

    // The surface every canvas of this window draws into.
    PixelSurface* backingSurface() { return &backing; }
    // Shows what was drawn into the backing surface since the last call.
    void presentDrawing();

    // Pending X events of every editor window of this plug-in: handled now.
    static void processPendingEvents();
    // One pending paint event of this plug-in's windows, if any; true if one was handled.
    static bool dispatchOnePaint();
    // Called by the native layer when X destroyed the window (e.g. with its parent).
    void nativeWindowDestroyed();

private:
    struct PointerEvent {
        PixelPoint where{};
        MouseButtons buttons = 0;
    };
    // Runs one pointer event: sets the state Canvas reads while it is handled.
    template <typename Fn>
    void withPointerEvent(PixelPoint where, MouseButtons buttons, Fn&& handle);
    void press(PixelPoint where, MouseButtons buttons, bool timed, std::uint32_t time);
    // Whether a press is the second of a double-click; remembers it otherwise.
    bool pairsWithLastPress(Widget* target, PixelPoint where, MouseButtons buttons, bool timed, std::uint32_t time);
    Widget* childAt(PixelPoint where) const;
    void endTracking(bool cancelled);

    GuiEditor* editor;
    NativeWindow parentHandle;
    SkinBitmap* background = nullptr;
    std::int32_t childCount = 0;
    std::int32_t childCapacity = 0;
    Widget** children = nullptr;
    bool firstPaintPending = true;
    bool open = true;
    bool dropEnabled = false;
    NativeWindow nativeHandle = 0;

    PixelSurface backing;
    native::WindowSurface* surface = nullptr;
    Widget* tracking = nullptr;
    bool inEvent = false;
    PointerEvent currentEvent;
    PointerEvent lastSynthesized;
    // The last plain left press, which a second one may pair with.
    struct LastPress {
        Widget* widget = nullptr;
        PixelPoint where{};
        std::uint32_t time = 0;
    } lastPress;
};
