// The stereo compressor: one CompressorEngine, its 7 parameters, the bank of
// 10 programs, the per-sample loop and the six meters the editor reads.
#pragma once

#include <cstdint>

#include "banked_effect.h"
#include "compressor_engine.h"
#include "peak_decay.h"
#include "relaxed.h"

class CompressorEffect : public BankedEffect {
public:
    explicit CompressorEffect(audioMasterCallback callback);
    ~CompressorEffect() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void onMainsOff() override {}
    void onMainsOn() override {}

    // Replacing writes the outputs, otherwise the result is added to them.
    void processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    virtual void initPrograms();

    enum Meter : int { kInputLeft = 0, kInputRight, kOutputLeft, kOutputRight, kGainLeft, kGainRight, kNumMeters };
    // The held value of a meter, unshaped.
    float meter(Meter which) const { return meters[which]; }
    // Input and output meters as the editor shows them: m^(1 / (m * 0.001 * rate)),
    // which keeps 1 at 1 and pulls quiet levels towards 0; gains unchanged.
    float meterReading(Meter which) const;

    const CompressorEngine& engine() const { return engineCore; }
    std::int32_t integerRate() const { return rate; }
    double decayPerFrame() const { return meterDecay; }

protected:
    void sampleRateChanged() override;

private:
    // Integer rate, meter decay and engine coefficients from the current rate.
    void applyRate();
    // The scalar loop, frame by frame: the definition the block-wise paths
    // (compressor_kernels.h) are held to.
    void processReference(float** inputs, float** outputs, VstInt32 frames, bool replacing);

    CompressorEngine engineCore;
    Relaxed<float> meters[kNumMeters];
    Relaxed<float> attackValue{0.0f};
    Relaxed<float> releaseValue{0.0f};
    Relaxed<float> invertedThreshold{0.0f};
    Relaxed<float> invertedRatioLeft{1.0f};
    Relaxed<float> invertedRatioRight{1.0f};
    Relaxed<float> masterValue{0.5f};
    Relaxed<std::int32_t> rate{44100};
    Relaxed<double> meterDecay{0.0};
    Relaxed<float> mono{0.0f};
    PeakDecayTable meterDecayPowers;  // audio thread
};
