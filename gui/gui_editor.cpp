/*
 * Implements GuiEditor's host-facing calls: the size report, opening, idle handling and the
 * throttled idle a fader runs while it drags. A parameter change only raises a refresh request,
 * which onIdle or idleWhileTracking serves by calling refresh and then redrawing the window's
 * dirty controls. Both idle paths take a LifeToken before any call that can reach the host, and
 * return at once when it has gone dead. Timing goes through an IdleClock, which is this file's
 * steady-clock one unless setIdleClock installs another.
 */
#include "gui_editor.h"

#include <chrono>
#include <thread>

#include "editor_window.h"
#include "effect_base_ext.h"

namespace {

// Steady-clock milliseconds cut to 32 bits, so the tick wraps about every 49.7 days; within()
// compares by difference to tolerate that.
class SystemClock : public IdleClock {
public:
    std::uint32_t now() override {
        const auto t = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
    }
    void sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

SystemClock systemClock;
// Shared by every editor of the plug-in: setKnobStyle writes it and lastKnobStyle reads it.
VstIntPtr knobStyle = 0;

// Tick differences survive the 32-bit wrap.
bool within(std::uint32_t now, std::uint32_t since, std::uint32_t span) { return now - since < span; }

}  // namespace

GuiEditor::GuiEditor(EffectBase* owner) : EditorBase(owner), lastFullIdle(systemClock.now()), clock(&systemClock) {}

GuiEditor::~GuiEditor() {
    if (window) {
        window->detachEditor();
        delete window;
        window = nullptr;
    }
}

VstIntPtr GuiEditor::reportRect(ERect** out) {
    // Hands the host a pointer to the member, which stays valid for as long as the editor exists.
    if (!out) return 0;
    *out = &editorRect;
    return 1;
}

VstIntPtr GuiEditor::openView(void* parent) {
    // Only records the parent and asks for a refresh; no window is made here.
    requestRefresh();
    parentWindow = parent;
    return 0;
}

void GuiEditor::onIdle() {
    // A host idle that arrives from within idleWhileTracking's hostIdle call does nothing.
    if (inIdle) return;
    // Hosts that only call idle still get the window painted and clicked.
    if (window) {
        const LifeToken self = lifeToken();
        EditorWindow::processPendingEvents();
        if (!self) return;  // an event's handler told the host, which closed the effect
    }
    if (refreshRequested) {
        // The flag is cleared before refresh, so a change raised during refresh asks for another
        // pass.
        refreshRequested = 0;
        refresh();
    }
    if (window) window->redrawDirty();
}

VstIntPtr GuiEditor::setKnobStyle(VstIntPtr mode) {
    knobStyle = mode;
    return 1;
}

VstIntPtr GuiEditor::lastKnobStyle() { return knobStyle; }

void GuiEditor::parameterChanged(VstInt32, float) { requestRefresh(); }

void GuiEditor::redrawWindow() {
    if (window) window->redrawNow(nullptr);
}

void GuiEditor::idleWhileTracking() {
    inIdle = true;
    std::uint32_t now = clock->now();
    if (refreshRequested) {
        refreshRequested = 0;
        refresh();
    }
    if (window) window->redrawDirty();
    bool full = true;
    // Example: 30 ms after the last full pass, the step sleeps 10 ms and now becomes 40, still
    // under 50, so only the redraw happens; at 60 ms, now becomes 70 and the full pass runs. From
    // 100 ms on, there is no sleep.
    if (within(now, lastFullIdle, 100)) {
        clock->sleep(10);
        // now is advanced by the requested sleep rather than read again.
        now += 10;
        full = !within(now, lastFullIdle, 50);
    }
    if (full) {
        EditorWindow::dispatchOnePaint();
        lastFullIdle = now;
        if (effect) {
            const LifeToken self = lifeToken();
            effect->hostIdle();
            if (!self) return;  // the host closed the effect from its idle
        }
    }
    inIdle = false;
}

bool GuiEditor::keepsOpenWindow(void* parent) {
    if (!window) return false;
    if (window->showsIn(parent)) return true;
    // Another parent, or X destroyed the window with the old one.
    closeView();
    return false;
}

void GuiEditor::beginEdit(std::int32_t tag) {
    // Only effects deriving from EffectBaseExt hear about gestures; for others the call does
    // nothing.
    if (auto* ext = dynamic_cast<EffectBaseExt*>(effect)) ext->hostBeginEdit(tag);
}

void GuiEditor::endEdit(std::int32_t tag) {
    if (auto* ext = dynamic_cast<EffectBaseExt*>(effect)) ext->hostEndEdit(tag);
}

void GuiEditor::setIdleClock(IdleClock* c) {
    clock = c ? c : &systemClock;
    // Restarting lastFullIdle on the new clock keeps within() from comparing ticks of two
    // different clocks.
    lastFullIdle = clock->now();
}
