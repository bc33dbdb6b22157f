// The chorus's window: the flanger's window over the chorus's skin, its
// tag-2 fader and read-out showing the pan rate instead of the feedback.
#pragma once

#include "modulated_editor.h"

class ChorusEffect;

class ChorusEditor : public ModulatedEditor {
public:
    explicit ChorusEditor(ChorusEffect* owner);
};
