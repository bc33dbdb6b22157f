// The stereo delay: engine state around one shared DelayLine, its 14
// parameters and its bank of 10 programs.
#pragma once

#include <cstdint>
#include <memory>

#include "banked_effect.h"
#include "delay_line.h"
#include "peak_decay.h"
#include "rate_storage.h"
#include "relaxed.h"

class DelayEffect : public BankedEffect {
public:
    explicit DelayEffect(audioMasterCallback hostCallback);
    ~DelayEffect() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void onMainsOff() override {}
    void onMainsOn() override {}

    virtual void processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    virtual void initPrograms();
    virtual void resetState() {}
    virtual void initEngine();

    // Engine setters, each with the normalized value the parameter received.
    void setDelayLeft(float v);
    void setDelayRight(float v);
    void setFeedbackLeft(float v) { feedbackLeft = v; }
    void setFeedbackRight(float v) { feedbackRight = v; }
    void setLevelLeft(float v) { levelLeft = v; }
    void setLevelRight(float v) { levelRight = v; }
    void setDryLeft(float v) { dryLeft = v; }
    void setDryRight(float v) { dryRight = v; }
    void setCrossMix(float v) { crossMix = v; }
    void setFilterOnLeft(float v) { filterOnLeft = v; }
    void setFilterOnRight(float v) { filterOnRight = v; }
    void setMonoInput(float v) { monoInput = v; }
    void setFilterLeft(float v);
    void setFilterRight(float v);

    // The meter mapping of a held peak: p^(1 / (p * 0.001 * ringLength)); 0 reads 0.
    float meterReading(int channel) const;
    float peak(int channel) const { return channel == 0 ? peakLeft : peakRight; }
    std::int32_t ringLength() const { return ringPositions; }
    std::int32_t delayPositions(int channel) const {
        return channel == 0 ? delayPositionsLeft : delayPositionsRight;
    }
    double decayPerFrame() const { return meterDecay; }

protected:
    void sampleRateChanged() override;

private:
    // Only the coefficient k is shared with the host's threads. 1 - k and the
    // resonance feedback are derived from the one value the audio thread loads:
    // three separately stored values could be read half old, half new, and such
    // a mix can make the resonant filter unstable for a whole block.
    struct Filter {
        Relaxed<float> coef{0.0f};
        float stage1 = 0.0f;
        float stage2 = 0.0f;
    };
    struct FilterCoefficients {
        float k, oneMinus, feedback;
    };
    FilterCoefficients filterCoefficients(const Filter& filter) const;
    void setFilter(Filter& filter, float v);
    // Ring length, read offsets and meter decay from the current rate; a new
    // length gets a new ring, made here.
    void applyRate();
    std::int32_t positionsFor(float delayParam) const;
    // Audio thread: silences the ring in use and both filters.
    void clearSignalState(DelayLine& line) noexcept;
    // The per-frame loop: the definition the block-wise paths
    // (delay_kernels.h) are held to.
    void processReference(DelayLine& line, float** inputs, float** outputs, VstInt32 frames, bool replacing);

    RateStorage<DelayLine> ring;
    Relaxed<std::int32_t> ringPositions{0};  // the published ring's length, for any thread
    std::uint32_t ringsMade = 0;             // rate-setting thread
    Relaxed<float> delayParamLeft{0.0f}, delayParamRight{0.0f};
    Relaxed<std::int32_t> delayPositionsLeft{0}, delayPositionsRight{0};
    Relaxed<float> feedbackLeft{0.0f}, feedbackRight{0.0f};
    Relaxed<float> levelLeft{0.0f}, levelRight{0.0f};
    Relaxed<float> dryLeft{0.0f}, dryRight{0.0f};
    Relaxed<float> filterOnLeft{0.0f}, filterOnRight{0.0f};
    Filter filterLeft, filterRight;
    const float filterResonance = 0.3f;
    Relaxed<float> crossMix{0.0f};
    Relaxed<float> monoInput{0.0f};
    Relaxed<float> peakLeft{0.0f}, peakRight{0.0f};
    Relaxed<double> meterDecay{0.0};
    // Audio thread: the ring the last block ran with, and the meters' decay powers.
    std::uint32_t appliedRing = 0;
    PeakDecayTable meterDecayPowers;
};
