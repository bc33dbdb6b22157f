// The stereo flanger: the modulated delay in flanger mode, with feedback, a
// depth limit and the LFO-driven auto-pan.
#pragma once

#include "modulated_effect.h"

class FlangerEffect : public ModulatedEffect {
public:
    static const ModulatedVariant kVariant;

    explicit FlangerEffect(audioMasterCallback callback);
};
