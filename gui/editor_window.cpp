#include "editor_window.h"

#include <cstdint>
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
    ++liveWindows;
    if (parentHandle) createNativeWindow();
}

EditorWindow::~EditorWindow() {
    endTracking(true);
    removeAllChildren();
    if (background) background->release();
    background = nullptr;
    if (native) {
        native::destroyWindow(native);
        native = nullptr;
        nativeHandle = 0;
    }
    if (--liveWindows == 0) releaseFontEngine();
}

void EditorWindow::createNativeWindow() {
    if (native || !parentHandle) return;
    native = native::createWindow(*this, parentHandle, bounds.width(), bounds.height(), backing);
    if (!native) return;
    nativeHandle = native::handleOf(native);
    setDropEnabled(true);
}

void EditorWindow::setDropEnabled(bool enabled) {
    dropEnabled = enabled;
    if (native) native::setDropAware(native, enabled);
}

void EditorWindow::draw(Canvas& canvas) {
    firstPaintPending = false;
    if (background)
        background->draw(canvas, {0, 0, background->getWidth(), background->getHeight()}, {0, 0});
    for (std::int32_t i = 0; i < childCount; ++i) {
        Widget* child = children[i];
        const bool wasDirty = child->needsRedraw();
        child->draw(canvas);
        child->setNeedsRedraw(wasDirty);
    }
}

void EditorWindow::mouseDown(Canvas& canvas, PixelPoint where) {
    for (std::int32_t i = childCount - 1; i >= 0; --i) {
        Widget* child = children[i];
        if (child->acceptsMouse() && child->getBounds().containsInclusive(where)) {
            child->mouseDown(canvas, where);
            return;
        }
    }
}

bool EditorWindow::acceptDrop(const char* const* items, int count, int kind, PixelPoint where) {
    for (std::int32_t i = childCount - 1; i >= 0; --i) {
        Widget* child = children[i];
        if (child->acceptsMouse() && child->getBounds().containsInclusive(where))
            if (child->acceptDrop(items, count, kind, where)) return true;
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
    for (std::int32_t i = 0; i < childCount; ++i) {
        if (children[i] != widget) continue;
        if (tracking == widget) endTracking(true);
        for (std::int32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
        --childCount;
        break;
    }
    return true;
}

bool EditorWindow::removeAllChildren() {
    endTracking(true);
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
    if (widget && hasChild(widget))
        widget->draw(canvas);
    else
        draw(canvas);
}

void EditorWindow::setBackground(SkinBitmap* bitmap) {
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

template <typename Fn>
void EditorWindow::withPointerEvent(PixelPoint where, MouseButtons buttons, Fn&& handle) {
    const bool outer = !inEvent;
    const PointerEvent saved = currentEvent;
    currentEvent = {where, buttons};
    lastSynthesized = currentEvent;
    inEvent = true;
    {
        Canvas canvas(this, &backing, nativeHandle);
        handle(canvas);
    }
    if (outer) inEvent = false;
    else currentEvent = saved;
}

void EditorWindow::pointerDown(PixelPoint where, MouseButtons buttons) {
    withPointerEvent(where, buttons, [&](Canvas& canvas) {
        if (tracking) {
            // A further button during a gesture is one more step of it.
            if (!tracking->trackMouse(canvas, where)) tracking = nullptr;
            return;
        }
        mouseDown(canvas, where);
    });
}

void EditorWindow::pointerMoved(PixelPoint where, MouseButtons buttons) {
    withPointerEvent(where, buttons, [&](Canvas& canvas) {
        if (tracking && !tracking->trackMouse(canvas, where)) tracking = nullptr;
    });
}

void EditorWindow::pointerUp(PixelPoint where, MouseButtons buttons) { pointerMoved(where, buttons); }

bool EditorWindow::dropFiles(const char* const* names, int count, PixelPoint where) {
    if (!names || count <= 0) return false;
    return acceptDrop(names, count, 0, where);
}

void EditorWindow::beginTracking(Widget* widget) {
    if (tracking && tracking != widget) endTracking(true);
    tracking = hasChild(widget) ? widget : nullptr;
}

void EditorWindow::endTracking(bool cancelled) {
    Widget* w = std::exchange(tracking, nullptr);
    if (w && cancelled) w->cancelTracking();
}

MouseButtons EditorWindow::pointerButtons() const {
    if (inEvent) return currentEvent.buttons;
    if (native) {
        PixelPoint where;
        MouseButtons buttons = 0;
        if (native::queryPointer(native, where, buttons)) return buttons;
        return 0;
    }
    return lastSynthesized.buttons;
}

PixelPoint EditorWindow::pointerPosition() const {
    if (inEvent) return currentEvent.where;
    if (native) {
        PixelPoint where;
        MouseButtons buttons = 0;
        if (native::queryPointer(native, where, buttons)) return where;
        return {};
    }
    return lastSynthesized.where;
}

void EditorWindow::presentDrawing() {
    const PixelRect damage = backing.takeDamage();
    if (native && open) native::present(native, damage);
}

void EditorWindow::processPendingEvents() { native::pumpEvents(); }

bool EditorWindow::dispatchOnePaint() { return native::dispatchOnePaint(); }

void EditorWindow::nativeWindowDestroyed() {
    open = false;
    parentHandle = 0;
    nativeHandle = 0;
}
