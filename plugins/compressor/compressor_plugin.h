// The class the entry function creates: the compressor effect plus its editor.
#pragma once

#include "compressor_effect.h"

class CompressorPlugin : public CompressorEffect {
public:
    explicit CompressorPlugin(audioMasterCallback callback);
    ~CompressorPlugin() override;

    // Applies the value, then tells the editor.
    void setParameter(VstInt32 index, float value) override;
};
