/*
 * Default editor answers: the constructor registers with the effect, no rectangle or keys are
 * offered, and parameter changes only set a flag that the next idle turns into one refresh.
 */
#include "editor_base.h"

#include "effect_base.h"

namespace {
// Last knob mode a host asked for; nothing else reads it.
int lastKnobStyle = 0;
}  // namespace

EditorBase::EditorBase(EffectBase* owner) : effect(owner) {
    if (effect) effect->setEditor(this);
}

VstIntPtr EditorBase::reportRect(ERect** out) {
    if (out) *out = nullptr;
    return 0;
}

VstIntPtr EditorBase::openView(void* parent) {
    parentWindow = parent;
    return 0;
}

void EditorBase::onIdle() {
    if (refreshRequested) {
        // Cleared before refresh, so a change arriving during it sets the flag again and is not
        // lost.
        refreshRequested = 0;
        refresh();
    }
}

VstIntPtr EditorBase::keyDown(VstKeyCode&) { return -1; }
VstIntPtr EditorBase::keyUp(VstKeyCode&) { return -1; }

VstIntPtr EditorBase::setKnobStyle(VstIntPtr mode) {
    lastKnobStyle = static_cast<int>(mode);
    return 0;
}

void EditorBase::parameterChanged(VstInt32, float) { requestRefresh(); }

bool EditorBase::snapshot(EditorSnapshotRequest&) { return false; }
