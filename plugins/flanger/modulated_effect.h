// What the flanger and the chorus effect classes share: the engine, seven
// parameters, a bank of eight programs, the per-frame processing loop around
// the engine (mono switch, mix, gain, accumulate or replace, output peaks) and
// the editor readings at indices 20 to 24. Each plug-in describes itself in a
// ModulatedVariant: its identity, parameter 2, depth limit and programs. What
// the engine does differently in each mode is its ModulationTraits
// (modulated_delay.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "banked_effect.h"
#include "modulated_delay.h"
#include "parameter_texts.h"
#include "peak_decay.h"
#include "relaxed.h"
#include "signal_helpers.h"

namespace modulated {

enum Param : int {
    kRate = 0,
    kDepth,
    kFeedback,  // the flanger's feedback, the chorus's pan rate
    kMix,
    kGain,
    kPan,
    kMono,
    kNumParams,
    kPanRate = kFeedback,
    // Read-only readings for the editor.
    kLfoReading = 20,
    kDepthReading,
    kPanReading,
    kMeterLeft,
    kMeterRight,
};

constexpr int kNumPrograms = 8;

using Program = NamedProgram<kNumParams>;

// The gain on the skin's scale, -10.0 through 0.0 (unity) to 10.0: a scale
// for the eye, not decibels. The editor shows it.
void gainText(float v, char* text, std::size_t maxChars);
// The texts hosts show: the output gain in dB, the LFO rate in Hz, and the
// chorus's pan rate in Hz.
void gainDecibelText(float v, char* text, std::size_t maxChars);
void lfoRateText(float v, char* text, std::size_t maxChars);
void panRateText(float v, char* text, std::size_t maxChars);

// The seven parameters, given what the two plug-ins hold differently:
// parameter 2 and the pan's fresh value.
constexpr std::array<ParameterInfo, kNumParams> parameterTable(ParameterInfo second, float freshPan) {
    using enum ParameterKind;
    return {{
        // Hz would be 10 x the value, but 0.03 x 10 does not come back as 0.03.
        {"Rate", "LFO Rate", "Hz", lfoRateText, 0.02f, Continuous, nullptr, "rate"},
        {"Depth", "Depth", "%", percentText, 0.5f, Continuous, nullptr, "depth", kPercent},
        second,
        {"Mix", "Wet Mix", "%", percentText, 0.5f, Continuous, nullptr, "mix", kPercent},
        // The fader's gain law has no true unit a port could carry linearly.
        {"Gain", "Output Gain", "dB", gainDecibelText, 0.5f, Continuous, nullptr, "gain"},
        {"Pan", "Auto-Pan Amount", "%", percentText, freshPan, Continuous, nullptr, "pan", kPercent},
        {"Mono", "Mono Input", "", onOffText, 0.0f, Switch, nullptr, "mono"},
    }};
}

// What the audio drives: the sweep's position and swing, the pan position
// and the output meters. The editor shows them once the LFO has moved.
inline constexpr ReadingInfo kReadings[] = {
    {kLfoReading, "lfo", "LFO Position", 0.0f, 1.0f, true},
    {kDepthReading, "depth_swing", "Depth Swing", 0.0f, 1.0f},
    {kPanReading, "pan_position", "Pan Position", 0.0f, 1.0f},
    {kMeterLeft, "meter_l", "Left Output Meter", 0.0f, 1.0f},
    {kMeterRight, "meter_r", "Right Output Meter", 0.0f, 1.0f},
};

}  // namespace modulated

struct ModulatedVariant {
    EffectIdentity identity;
    ModulationMode mode;
    bool noSoundInStop;
    // Largest depth given to the engine; the current program keeps the
    // limited value while getParameter keeps the one set.
    float depthLimit;
    ParameterTable parameters;  // kNumParams rows
    // The engine setter parameter 2 drives.
    void (ModulatedDelay::*applySecondParam)(float);
    const modulated::Program* programs;  // kNumPrograms of them
};

class ModulatedEffect : public BankedEffect {
public:
    ModulatedEffect(audioMasterCallback callback, const ModulatedVariant& variant);
    ~ModulatedEffect() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void onMainsOff() override {}
    void onMainsOn() override {}

    // The processing loop; answers the frame count.
    virtual VstInt32 processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    virtual void initPrograms();

    // For inspection.
    const ModulatedDelay& engine() const { return delay; }
    float outputGain() const { return gain; }
    float peak(int channel) const { return channel == 0 ? peakLeft : peakRight; }
    std::int32_t engineRate() const { return engineSampleRate; }
    double decayPerFrame() const { return meterDecay; }
    // Meter mapping of a held peak: P^(1 / (P x 0.001 x rate)); 0 reads 0.
    float meterReading(float peakValue) const;

protected:
    void sampleRateChanged() override;

private:
    void applyRate();
    // The per-frame loop: the definition the block-wise paths
    // (modulated_kernels.h) are held to.
    VstInt32 processReference(float** inputs, float** outputs, VstInt32 frames, bool replacing);

    const ModulatedVariant& variant;
    ModulatedDelay delay;
    Relaxed<std::int32_t> engineSampleRate{ModulatedDelay::kReferenceRate};
    Relaxed<float> params[modulated::kNumParams];
    Relaxed<float> gain{0.5f};
    Relaxed<float> lfoReading{0.0f}, depthReading{0.0f}, panReading{1.0f};
    Relaxed<float> peakLeft{0.0f}, peakRight{0.0f};
    Relaxed<double> meterDecay{0.0};
    float lineHealth = 0.0f;  // the last block's, for the engine's next latch (audio thread)
    PeakDecayTable meterDecayPowers;  // audio thread
};
