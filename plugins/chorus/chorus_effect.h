// The stereo chorus: the modulated delay in chorus mode, without feedback or
// depth limit, auto-panned by its own pan oscillator.
#pragma once

#include "modulated_effect.h"

class ChorusEffect : public ModulatedEffect {
public:
    static const ModulatedVariant kVariant;

    explicit ChorusEffect(audioMasterCallback callback);
};
