// The toolkit's test effect: three parameters (level, pan, switch) and one
// meter reading, passing its input through; its editor is a TestEditor.
#pragma once

#include "banked_effect.h"
#include "relaxed.h"

namespace guitest {
inline constexpr VstInt32 kLevel = 0;
inline constexpr VstInt32 kPan = 1;
inline constexpr VstInt32 kSwitch = 2;
inline constexpr VstInt32 kNumParams = 3;
inline constexpr VstInt32 kMeterReading = 3;  // read through getParameter, not a parameter
inline constexpr VstInt32 kNumPrograms = 2;
}  // namespace guitest

class TestEffect : public BankedEffect {
public:
    // withEditor false gives an effect without editor (the flag stays clear).
    explicit TestEffect(audioMasterCallback callback, bool withEditor = true);

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;

    // What the meter shows (the editor reads it on idle).
    void setMeter(float value) { meter = value; }

private:
    Relaxed<float> values[guitest::kNumParams];
    Relaxed<float> meter{0.0f};
};
