// The class the entry function creates: the chorus effect plus its editor.
#pragma once

#include "chorus_effect.h"

class ChorusPlugin : public ChorusEffect {
public:
    explicit ChorusPlugin(audioMasterCallback callback);
    ~ChorusPlugin() override;

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override;
};
