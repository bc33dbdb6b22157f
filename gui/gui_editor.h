// The toolkit's editor base: reports the editor's size, keeps the
// EditorWindow that a plug-in's editor builds on effEditOpen, redraws changed
// controls on the host's idle calls and offers the throttled idle that a
// fader runs while the user drags it.
#pragma once

#include <cstdint>

#include "editor_base.h"
#include "lifetime.h"

class EditorWindow;

// The millisecond tick and the sleep behind idleWhileTracking; replaceable for tests.
class IdleClock {
public:
    virtual ~IdleClock() = default;
    virtual std::uint32_t now() = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

class GuiEditor : public EditorBase {
public:
    explicit GuiEditor(EffectBase* effect);
    // Destroys a window the plug-in editor left open (the host closed the
    // effect without closing the editor).
    ~GuiEditor() override;

    VstIntPtr reportRect(ERect** out) override;
    VstIntPtr openView(void* parent) override;
    // Handles the windows' pending X events, then redraws what changed.
    void onIdle() override;
    VstIntPtr setKnobStyle(VstIntPtr mode) override;
    void parameterChanged(VstInt32 index, float value) override;
    // The editor's picture, drawn headless, into the host's buffer.
    bool snapshot(EditorSnapshotRequest& request) override;
    // Draws the whole window now.
    virtual void redrawWindow();
    // Called by a fader once per step of a drag: redraws what changed, and at
    // most every 50 ms handles a paint event and gives the host idle time;
    // steps closer than 100 ms to the last of those sleep 10 ms.
    virtual void idleWhileTracking();

    // Tell the host a gesture on a parameter begins or ends.
    virtual void beginEdit(std::int32_t tag);
    virtual void endEdit(std::int32_t tag);

    EditorWindow* getWindow() const { return window; }
    // Goes dead when the editor is destroyed (with its effect).
    LifeToken lifeToken() const { return lifetime.token(); }
    const ERect& getEditorRect() const { return editorRect; }
    bool isInIdle() const { return inIdle; }
    bool isRefreshRequested() const { return refreshRequested != 0; }
    // Null restores the system clock.
    void setIdleClock(IdleClock* clock);
    // The knob mode the host last set on any editor of this plug-in.
    static VstIntPtr lastKnobStyle();

protected:
    ERect editorRect{};
    EditorWindow* window = nullptr;
    std::uint32_t lastFullIdle;
    bool inIdle = false;

    // For a plug-in editor's openView: whether the window it has open already
    // is the one to keep (the same parent, still alive). Another one is closed
    // here so that a new one can be made; check lifeToken() afterwards (the
    // close may end a drag, and the host may close the effect when told).
    bool keepsOpenWindow(void* parent);

private:
    IdleClock* clock;
    Lifetime lifetime;
};
