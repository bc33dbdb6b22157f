// The class a plug-in's entry function creates: its effect class plus its
// editor, which sees every parameter change, from the host, a program change
// or the editor itself. A plug-in names it in a line:
//   class DelayPlugin final : public PluginWithEditor<DelayEffect, DelayEditor> { using PluginWithEditor::PluginWithEditor; };
#pragma once

#include <new>

#include "vst_abi.h"

template <typename Effect, typename Editor>
class PluginWithEditor : public Effect {
public:
    explicit PluginWithEditor(audioMasterCallback callback) : Effect(callback) {
        // The editor registers itself with the effect, which owns it from then on.
        if (!new (std::nothrow) Editor(this)) this->reportCreationFailure();
    }

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override {
        Effect::setParameter(index, value);
        this->notifyEditor(index, value);
    }
};
