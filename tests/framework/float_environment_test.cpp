/*
 * Checks that each call into an effect's processing entries runs with subnormal results flushed to
 * zero, and that the host's floating-point mode returns once the call is over. TinyGain multiplies
 * by 1e-30, so small inputs give products below the normal float range. Its outputs therefore show
 * whether flushing was in force during the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect_base_ext.h"
#include "float_environment.h"

namespace {

// Multiplies its input by a tiny gain: every product is subnormal in plain arithmetic.
class TinyGain : public EffectBaseExt {
public:
    TinyGain() : EffectBaseExt(nullptr, 1, 1) { setNumInputs(2); }
    void process(float** in, float** out, VstInt32 frames) override { processReplacing(in, out, frames); }
    void processReplacing(float** in, float** out, VstInt32 frames) override {
        for (VstInt32 i = 0; i < frames; ++i) {
            out[0][i] = in[0][i] * gain;
            out[1][i] = in[1][i] * gain;
        }
    }
    // volatile stops the compiler from folding the multiply, so it runs at run time under whatever
    // mode is current.
    volatile float gain = 1e-30f;
};

TEST(FloatEnvironment, ProcessingNeverProducesSubnormalsAndRestoresTheHostsMode) {
    TinyGain effect;
    float inL[4] = {1e-10f, 0.5f, -1e-9f, 1.0f}, inR[4] = {1e-12f, 0.0f, 0.0f, 0.0f};
    float outL[4], outR[4];
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    AEffect* record = effect.getAeffect();

    volatile float hostSmall = 1e-30f;
    record->processReplacing(record, ins, outs, 4);
    for (float v : outL) EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << v;
    // 1e-10 times 1e-30 is 1e-40, which is subnormal and must come out as zero. 0.5 times 1e-30 is
    // still a normal float.
    EXPECT_EQ(outL[0], 0.0f);
    EXPECT_FLOAT_EQ(outL[1], 0.5e-30f);
    record->process(record, ins, outs, 4);
    // process forwards to processReplacing, and -1e-9 times 1e-30 is subnormal, so it flushes too;
    // a negative zero compares equal to 0.0f.
    EXPECT_EQ(outL[2], 0.0f);

    // Outside the call the host's arithmetic is its own again.
    const float product = hostSmall * 1e-10f;
    // hostSmall is volatile, so this product is computed here, after the calls; staying subnormal
    // shows that the host's mode was restored.
    EXPECT_EQ(std::fpclassify(product), FP_SUBNORMAL);
}

}  // namespace
