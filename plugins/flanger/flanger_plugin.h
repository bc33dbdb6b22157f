// The class the entry function creates: the flanger effect plus its editor.
#pragma once

#include "flanger_effect.h"

class FlangerPlugin : public FlangerEffect {
public:
    explicit FlangerPlugin(audioMasterCallback callback);
    ~FlangerPlugin() override;

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override;
};
