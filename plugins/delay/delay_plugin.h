// The class the entry function creates: the delay effect plus its editor.
#pragma once

#include "delay_effect.h"

class DelayPlugin : public DelayEffect {
public:
    explicit DelayPlugin(audioMasterCallback hostCallback);
    ~DelayPlugin() override;

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override;
};
