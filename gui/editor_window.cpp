/*
 * Implements the editor's top-level widget. It holds a growable array of child widgets that it
 * owns and deletes, a backing PixelSurface that every Canvas draws into, and, with a parent, a
 * native child window in which presentDrawing shows the damaged area. Pointer calls go through
 * withPointerEvent, which records the current event for pointerButtons and pointerPosition. They
 * then either continue the gesture of the widget registered with beginTracking or hit-test the
 * topmost child. A widget's handler may reach the host and close the editor, so steps after such
 * calls check a LifeToken before touching members. A module-wide count of windows releases the
 * font engine when the last one is destroyed.
 */
#include "editor_window.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "font_table.h"
#include "gui_editor.h"
#include "skin_bitmap.h"
#if defined(_WIN32)
#include "win32_platform.h"
#else
#include "x11_platform.h"
#endif

namespace {
// Every EditorWindow of this plug-in, native or not: the font engine is
// released with the last one.
int liveWindows = 0;
}  // namespace

EditorWindow::EditorWindow(const PixelRect& r, void* parentWindow, GuiEditor* owningEditor)
    : Widget(r),
      editor(owningEditor),
      parentHandle(static_cast<NativeWindow>(reinterpret_cast<std::uintptr_t>(parentWindow))),
      backing(r.width(), r.height()) {
    // Every window is counted, headless or not; the destructor's decrement frees the fonts at
    // zero. A null parent leaves surface null, so drawing stays in backing only.
    ++liveWindows;
    if (parentHandle) createNativeWindow();
}

EditorWindow::~EditorWindow() {
    // Destruction tells no one: whoever closes the window ends the gesture
    // first (the editor's closeView), while the host may still hear of it.
    editor = nullptr;
    // editor is already null here, so a cancelTracking that reaches notifyEndEdit finds no editor
    // to tell.
    endTracking(true);
    removeAllChildren();
    // Balances the retain done in setBackground.
    if (background) background->release();
    background = nullptr;
    if (surface) {
        native::destroyWindow(surface);
        surface = nullptr;
        nativeHandle = 0;
    }
    if (--liveWindows == 0) releaseFontEngine();
}

void EditorWindow::createNativeWindow() {
    // A second call, or a call without a parent, does nothing.
    if (surface || !parentHandle) return;
    surface = native::createWindow(*this, parentHandle, bounds.width(), bounds.height(), backing);
    if (!surface) return;
    nativeHandle = native::handleOf(surface);
    setDropEnabled(true);
}

void EditorWindow::setDropEnabled(bool enabled) {
    dropEnabled = enabled;
    if (surface) native::setDropAware(surface, enabled);
}

void EditorWindow::draw(Canvas& canvas) {
    // Clearing this lets redrawDirty work; before one full draw it does nothing.
    firstPaintPending = false;
    if (background)
        background->draw(canvas, {0, 0, background->getWidth(), background->getHeight()}, {0, 0});
    for (std::int32_t i = 0; i < childCount; ++i) {
        Widget* child = children[i];
        // child->draw may change the dirty flag; restoring it keeps a pending incremental redraw
        // pending after a full draw.
        const bool wasDirty = child->needsRedraw();
        child->draw(canvas);
        child->setNeedsRedraw(wasDirty);
    }
}

Widget* EditorWindow::childAt(PixelPoint where) const {
    // Walks from the last child back, so the latest-added widget wins where bounds overlap; points
    // on an edge count as inside.
    for (std::int32_t i = childCount - 1; i >= 0; --i) {
        Widget* child = children[i];
        if (child->acceptsMouse() && child->getBounds().containsInclusive(where)) return child;
    }
    return nullptr;
}

void EditorWindow::mouseDown(Canvas& canvas, PixelPoint where) {
    if (Widget* child = childAt(where)) child->mouseDown(canvas, where);
}

bool EditorWindow::acceptDrop(const char* const* items, int count, int kind, PixelPoint where) {
    for (std::int32_t i = childCount - 1; i >= 0; --i) {
        Widget* child = children[i];
        // An upper child under the point that refuses the drop lets lower children under it try.
        if (child->acceptsMouse() && child->getBounds().containsInclusive(where))
            if (child->acceptDrop(items, count, kind, where)) return true;
    }
    return false;
}

bool EditorWindow::acceptsDropAt(PixelPoint where) const {
    for (std::int32_t i = childCount - 1; i >= 0; --i) {
        const Widget* child = children[i];
        if (child->acceptsMouse() && child->getBounds().containsInclusive(where) && child->acceptsDrops()) return true;
    }
    return false;
}

void EditorWindow::redrawIfDirty(Canvas& canvas) {
    if (!open) return;
    for (std::int32_t i = 0; i < childCount; ++i) children[i]->redrawIfDirty(canvas);
}

bool EditorWindow::addChild(Widget* widget) {
    if (!widget) return false;
    if (childCount == childCapacity) {
        // Grows by ten slots, so a full array of 10 becomes 20. On allocation failure the old
        // array stays and the widget is not added.
        const std::int32_t capacity = childCapacity + 10;
        Widget** grown = new (std::nothrow) Widget*[static_cast<std::size_t>(capacity)];
        if (!grown) return false;
        for (std::int32_t i = 0; i < childCount; ++i) grown[i] = children[i];
        delete[] children;
        children = grown;
        childCapacity = capacity;
    }
    children[childCount++] = widget;
    widget->setOwner(this);
    return true;
}

bool EditorWindow::removeChild(Widget* widget) {
    if (widget && tracking == widget) {
        // endTracking may reach the host, which can destroy this window; the token tells whether
        // members are still usable.
        const LifeToken self = lifeToken();
        endTracking(true);
        if (!self) return true;  // the host closed the editor when told the gesture ended
    }
    // A removed widget must not pair with a later press as a double-click.
    if (lastPress.widget == widget) lastPress.widget = nullptr;
    for (std::int32_t i = 0; i < childCount; ++i) {
        if (children[i] != widget) continue;
        // Shifts the tail down to keep drawing and hit-test order; only the first match is
        // removed.
        for (std::int32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
        --childCount;
        break;
    }
    return true;
}

bool EditorWindow::removeAllChildren() {
    if (tracking) {
        const LifeToken self = lifeToken();
        endTracking(true);
        if (!self) return true;
    }
    lastPress.widget = nullptr;
    // Children are owned here and deleted, unlike in removeChild.
    for (std::int32_t i = 0; i < childCount; ++i) delete children[i];
    delete[] children;
    children = nullptr;
    childCount = childCapacity = 0;
    return true;
}

bool EditorWindow::hasChild(Widget* widget) const {
    for (std::int32_t i = 0; i < childCount; ++i)
        if (children[i] == widget) return true;
    return false;
}

void EditorWindow::redrawDirty() {
    if (!open || firstPaintPending) return;
    Canvas canvas(this, &backing, nativeHandle);
    redrawIfDirty(canvas);
}

void EditorWindow::redrawNow(Widget* widget) {
    Canvas canvas(this, &backing, nativeHandle);
    // A widget that is not a child falls back to a full draw.
    if (widget && hasChild(widget))
        widget->draw(canvas);
    else
        draw(canvas);
}

void EditorWindow::setBackground(SkinBitmap* bitmap) {
    // Retaining before releasing keeps a bitmap alive when the same one is set again.
    if (bitmap) bitmap->retain();
    if (background) background->release();
    background = bitmap;
}

void EditorWindow::notifyBeginEdit(std::int32_t tag) {
    if (editor) editor->beginEdit(tag);
}

void EditorWindow::notifyEndEdit(std::int32_t tag) {
    if (editor) editor->endEdit(tag);
}

void EditorWindow::getMousePosition(PixelPoint& point) {
    Canvas canvas(this, nullptr, nativeHandle);
    canvas.getMousePosition(point);
}

void EditorWindow::paint() {
    Canvas canvas(this, &backing, nativeHandle);
    draw(canvas);
    // The whole window is shown, not only what changed.
    backing.addDamage({0, 0, backing.width(), backing.height()});
}

// The handler may reach the host, which may close the editor (this window
// with it) from inside: after it, nothing here is touched unless the window
// is still alive; the canvas checks the same for itself.
template <typename Fn>
void EditorWindow::withPointerEvent(PixelPoint where, MouseButtons buttons, Fn&& handle) {
    const LifeToken self = lifeToken();
    // Nested events, such as a handler synthesizing another, restore the outer event afterwards;
    // only the outermost one clears inEvent.
    const bool outer = !inEvent;
    const PointerEvent saved = currentEvent;
    currentEvent = {where, buttons};
    // Kept after the event, for pointerButtons and pointerPosition of a window with no native
    // surface.
    lastSynthesized = currentEvent;
    inEvent = true;
    {
        Canvas canvas(this, &backing, nativeHandle);
        handle(canvas);
    }
    if (!self) return;
    if (outer) inEvent = false;
    else currentEvent = saved;
}

void EditorWindow::pointerDown(PixelPoint where, MouseButtons buttons) { press(where, buttons, false, 0); }

void EditorWindow::pointerDown(PixelPoint where, MouseButtons buttons, std::uint32_t time) {
    press(where, buttons, true, time);
}

void EditorWindow::press(PixelPoint where, MouseButtons buttons, bool timed, std::uint32_t time) {
    withPointerEvent(where, buttons, [&](Canvas& canvas) {
        if (tracking) {
            // A further button during a gesture is one more step of it.
            const LifeToken self = lifeToken();
            Widget* widget = tracking;
            // trackMouse returning false ends the gesture, unless the window is gone or the widget
            // was replaced meanwhile.
            const bool goesOn = widget->trackMouse(canvas, where);
            if (self && !goesOn && tracking == widget) tracking = nullptr;
            return;
        }
        Widget* target = childAt(where);
        if (!target) {
            lastPress.widget = nullptr;
            return;
        }
        // A double-click the target declines is still delivered as a plain press.
        if (pairsWithLastPress(target, where, buttons, timed, time) && target->doubleClick(canvas, where)) return;
        target->mouseDown(canvas, where);
    });
}

bool EditorWindow::pairsWithLastPress(Widget* target, PixelPoint where, MouseButtons buttons, bool timed,
                                      std::uint32_t time) {
    // Untimed presses, and anything but a lone left button, reset the memory, so they never pair.
    if (!timed || buttons != kMouseLeft) {
        lastPress.widget = nullptr;
        return false;
    }
    // Unsigned subtraction survives clock wrap. With last 0xFFFFFF00 and now 0x40 the difference
    // is 320, under 400, so the press pairs if it is also within 4 pixels on each axis.
    const bool pairs = lastPress.widget == target && time - lastPress.time < kDoubleClickMilliseconds &&
                       std::abs(where.x - lastPress.where.x) <= kDoubleClickDistance &&
                       std::abs(where.y - lastPress.where.y) <= kDoubleClickDistance;
    // A third press starts afresh rather than making a second double-click.
    lastPress = pairs ? LastPress{} : LastPress{target, where, time};
    return pairs;
}

void EditorWindow::pointerMoved(PixelPoint where, MouseButtons buttons) {
    withPointerEvent(where, buttons, [&](Canvas& canvas) {
        if (!tracking) return;
        const LifeToken self = lifeToken();
        Widget* widget = tracking;
        const bool goesOn = widget->trackMouse(canvas, where);
        if (self && !goesOn && tracking == widget) tracking = nullptr;
    });
}

// A release goes only to a tracked widget, as a move does; with no gesture it reaches no one.
void EditorWindow::pointerUp(PixelPoint where, MouseButtons buttons) { pointerMoved(where, buttons); }

void EditorWindow::pointerWheel(PixelPoint where, MouseButtons buttons, float notches) {
    withPointerEvent(where, buttons, [&](Canvas& canvas) {
        if (tracking) return;  // a drag in progress owns the value
        if (Widget* target = childAt(where)) target->mouseWheel(canvas, where, notches);
    });
}

bool EditorWindow::dropFiles(const char* const* names, int count, PixelPoint where) {
    // Dropped files are passed on with kind 0.
    if (!names || count <= 0) return false;
    return acceptDrop(names, count, 0, where);
}

void EditorWindow::beginTracking(Widget* widget) {
    // Starting a gesture on another widget cancels the current one first.
    if (tracking && tracking != widget) {
        const LifeToken self = lifeToken();
        endTracking(true);
        if (!self) return;
    }
    // A widget that is not a child cannot take the pointer.
    tracking = hasChild(widget) ? widget : nullptr;
}

void EditorWindow::releaseTracking(Widget* widget) {
    if (tracking == widget) tracking = nullptr;
}

void EditorWindow::endGesture() { endTracking(true); }

void EditorWindow::endTracking(bool cancelled) {
    // tracking is cleared before cancelTracking runs, so a re-entrant call finds no gesture to
    // end.
    Widget* w = std::exchange(tracking, nullptr);
    if (w && cancelled) w->cancelTracking();
}

MouseButtons EditorWindow::pointerButtons() const {
    if (inEvent) return currentEvent.buttons;
    // With a native window the live pointer is queried; a failed query reports no buttons and
    // position {}.
    if (surface) {
        PixelPoint where;
        MouseButtons buttons = 0;
        if (native::queryPointer(surface, where, buttons)) return buttons;
        return 0;
    }
    return lastSynthesized.buttons;
}

PixelPoint EditorWindow::pointerPosition() const {
    if (inEvent) return currentEvent.where;
    if (surface) {
        PixelPoint where;
        MouseButtons buttons = 0;
        if (native::queryPointer(surface, where, buttons)) return where;
        return {};
    }
    return lastSynthesized.where;
}

void EditorWindow::presentDrawing() {
    // Damage is taken even when nothing is shown, so a headless or closed window does not
    // accumulate it.
    const PixelRect damage = backing.takeDamage();
    if (surface && open) native::present(surface, damage);
}

void EditorWindow::processPendingEvents() { native::pumpEvents(); }

bool EditorWindow::dispatchOnePaint() { return native::dispatchOnePaint(); }

bool EditorWindow::showsIn(void* parent) const {
    const auto wanted = static_cast<NativeWindow>(reinterpret_cast<std::uintptr_t>(parent));
    if (!open || wanted != parentHandle) return false;
    if (!parentHandle) return true;  // headless
    return surface && native::stillExists(surface);
}

void EditorWindow::nativeWindowDestroyed() {
    // With open false, redrawDirty, redrawIfDirty, presentDrawing and showsIn stop acting; surface
    // is kept for the destructor.
    open = false;
    parentHandle = 0;
    nativeHandle = 0;
}
