// The host-facing side of a plug-in editor: what the effect's dispatcher calls
// for the editor requests. The toolkit's GuiEditor builds on it.
#pragma once

#include "relaxed.h"
#include "vst_abi.h"

struct EditorSnapshotRequest;

class EffectBase;

class EditorBase {
public:
    // Registers this editor with the effect, which sets effFlagsHasEditor.
    explicit EditorBase(EffectBase* effect);
    virtual ~EditorBase() = default;

    EditorBase(const EditorBase&) = delete;
    EditorBase& operator=(const EditorBase&) = delete;

    virtual VstIntPtr reportRect(ERect** out);
    virtual VstIntPtr openView(void* parent);
    virtual void closeView() {}
    virtual void onIdle();
    virtual void refresh() {}
    virtual void requestRefresh() { refreshRequested = 1; }
    virtual VstIntPtr keyDown(VstKeyCode& key);
    virtual VstIntPtr keyUp(VstKeyCode& key);
    virtual VstIntPtr setKnobStyle(VstIntPtr mode);
    // Parameter changes from the effect (host, program change or editor).
    virtual void parameterChanged(VstInt32 index, float value);
    // A picture of the editor without a display; false when it cannot give one.
    virtual bool snapshot(EditorSnapshotRequest& request);

    EffectBase* getEffect() const { return effect; }
    void* getParentWindow() const { return parentWindow; }

protected:
    EffectBase* effect;
    void* parentWindow = nullptr;
    // Set from whichever thread changes a parameter, cleared by the idle.
    Relaxed<int> refreshRequested{0};
};
