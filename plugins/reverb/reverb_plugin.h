// The class the entry function creates: the reverb effect plus its editor.
#pragma once

#include "reverb_effect.h"

class ReverbPlugin : public ReverbEffect {
public:
    explicit ReverbPlugin(audioMasterCallback callback);
    ~ReverbPlugin() override;

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override;
};
