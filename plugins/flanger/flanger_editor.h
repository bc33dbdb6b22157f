// The flanger's window: the shared modulated-delay window over the flanger's skin.
#pragma once

#include "modulated_editor.h"

class FlangerEffect;

class FlangerEditor : public ModulatedEditor {
public:
    explicit FlangerEditor(FlangerEffect* owner);
};
