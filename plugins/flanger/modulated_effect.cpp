/*
 * Connects the host-facing effect to the ModulatedDelay engine. setParameter passes each setting
 * to an engine setter and records it in params and the current program, while mix and mono are
 * only read at block time. process and processReplacing both go through processBlock, which
 * latches the engine settings once per block and then runs either the per-frame reference loop or
 * a block-wise SSE2 or AVX2 kernel. Peaks, editor readings and the engine's line health are
 * carried between blocks in members, so getParameter can report them. applyRate keeps the engine
 * rate, the meter decay and engineSampleRate in step with the host rate.
 */
#include "modulated_effect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host_text.h"
#include "modulated_kernels.h"
#include "sample_guard.h"

using namespace modulated;

namespace {

// An infinite or NaN sample as silence, which never raises a peak.
inline float belowInfinity(float x) { return x <= std::numeric_limits<float>::max() ? x : 0.0f; }

}  // namespace

namespace modulated {

// Maps 0 to 1 onto -10 to 10: v = 0.5 gives 0.0 and v = 1 gives 10.0.
void gainText(float v, char* text, std::size_t maxChars) { tenthsText((v - 0.5f) * 20.0f, text, maxChars); }

void gainDecibelText(float v, char* text, std::size_t maxChars) {
    // A gain of 0 or less has no logarithm, so it is shown as "-inf".
    const double g = faderGain(static_cast<double>(v));
    if (g > 0.0)
        tenthsText(20.0 * std::log10(g), text, maxChars);
    else
        copyHostText(text, "-inf", maxChars);
}

void lfoRateText(float v, char* text, std::size_t maxChars) {
    // For example, v = 0.03 gives 0.30 (Hz).
    formatHostText(text, maxChars, "%.2f", static_cast<double>(ModulatedDelay::lfoHzFor(v)));
}

void panRateText(float v, char* text, std::size_t maxChars) {
    // For example, v = 1 gives 1 x 0.0002 x 44100 = 8.82 (Hz).
    formatHostText(text, maxChars, "%.2f", static_cast<double>(ModulatedDelay::panHzFor(v)));
}

}  // namespace modulated

ModulatedEffect::ModulatedEffect(audioMasterCallback callback, const ModulatedVariant& v)
    : BankedEffect(callback, kNumPrograms, v.parameters, v.identity, kReadings),
      variant(v),
      delay(v.mode, integerEngineRate(getSampleRate())) {
    setNumInputs(2);
    setNumOutputs(2);
    setCanMono(true);
    setNoSoundInStop(variant.noSoundInStop);
    // Overwritten by program 0 below.
    const float presets[kNumParams] = {0.1f, 0.3f, 0.1f, 0.5f, 0.5f, 0.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i) params[i] = presets[i];
    // The presets do not set engineSampleRate or meterDecay; applyRate sets them from the host
    // rate.
    applyRate();
    setCanReplacing(true);
    offerProcessingPaths(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2));
    initPrograms();
    setProgram(0);
}

ModulatedEffect::~ModulatedEffect() = default;

void ModulatedEffect::initPrograms() { fillPrograms(variant.programs); }

void ModulatedEffect::applyRate() {
    const std::int32_t rate = integerEngineRate(getSampleRate());
    engineSampleRate = rate;
    meterDecay = meterDecayOver(static_cast<double>(rate));  // a held peak falls 20 dB per second
    delay.setSampleRate(rate);
}

void ModulatedEffect::sampleRateChanged() { applyRate(); }

void ModulatedEffect::setParameter(VstInt32 index, float value) {
    float stored = value;
    switch (index) {
        case kRate: delay.setRate(value); break;
        case kDepth:
            // The engine and the program get the limited depth, but params keeps the raw value.
            // With a limit of 0.8 and a value of 1, the engine runs at 0.8 and getParameter
            // answers 1.
            stored = std::min(value, variant.depthLimit);
            delay.setDepth(stored);
            break;
        // Calls through the member pointer: the variant decides which engine setter parameter 2
        // reaches.
        case kFeedback: (delay.*variant.applySecondParam)(value); break;
        case kMix: break;
        case kGain: gain = faderGain(value); break;
        case kPan: delay.setPanAmount(value); break;
        case kMono: break;
        // Any other index, including the reading indices, is neither stored nor kept in the
        // program.
        default: return;
    }
    params[index] = value;
    storeInProgram(index, stored);
}

float ModulatedEffect::getParameter(VstInt32 index) {
    if (validParameter(index)) return params[index];
    // Indices outside the parameters fall through to the audio-driven readings; any other index
    // reads 0.
    switch (index) {
        case kLfoReading: return lfoReading;
        case kDepthReading: return depthReading;
        case kPanReading: return panReading;
        case kMeterLeft: return meterReading(peakLeft);
        case kMeterRight: return meterReading(peakRight);
        default: return 0.0f;
    }
}

float ModulatedEffect::meterReading(float p) const {
    return ::meterReading(p, static_cast<float>(engineSampleRate.load()));
}

void ModulatedEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    processBlock(inputs, outputs, frames, false);
}

void ModulatedEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    processBlock(inputs, outputs, frames, true);
}

VstInt32 ModulatedEffect::processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    // A block with no frames or missing buffers is not processed, and 0 frames are reported.
    if (frames <= 0 || !inputs || !outputs) return 0;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    if (!inL || !inR || !outL || !outR) return 0;
    const ProcessingPath path = processingPath();
    // The reference loop latches the settings itself.
    if (path == ProcessingPath::Reference) return processReference(inputs, outputs, frames, replacing);

    // Settings are taken once per block; a change lands on the next block.
    delay.latchSettings(lineHealth);
    const float mix = params[kMix];
    // Dry share is 1 - mix: a mix of 0.3 gives 0.3 wet and 0.7 dry.
    const modulated::LoopSettings settings{params[kMono] != 0.0f, mix, 1.0f - mix, gain};
    meterDecayPowers.prepare(meterDecay);
    // Health starts at 0 for every block, so lineHealth only reflects the block just run.
    modulated::LoopState state{peakLeft, peakRight, lfoReading, depthReading, panReading, 0.0f, &meterDecayPowers};
    const StereoBlock io{inL, inR, outL, outR, frames, replacing};
    if (path == ProcessingPath::Avx2)
        modulated::avx2::processBlock(delay.voice(), settings, state, io);
    else
        modulated::sse2::processBlock(delay.voice(), settings, state, io);
    // Kept so the next latchSettings clears the lines if a non-finite value went round them.
    lineHealth = state.health;
    peakLeft = state.peakLeft;
    peakRight = state.peakRight;
    lfoReading = state.lfoReading;
    depthReading = state.depthReading;
    panReading = state.panReading;
    return frames;
}

VstInt32 ModulatedEffect::processReference(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Settings are taken once per block; a change lands on the next block.
    delay.latchSettings(lineHealth);
    float health = 0.0f;
    const bool mono = params[kMono] != 0.0f;
    const float mix = params[kMix];
    const float dryShare = 1.0f - mix;
    const float g = gain;
    const double decay = meterDecay;
    float pkL = peakLeft, pkR = peakRight;
    float lfoR = lfoReading, depthR = depthReading, panR = panReading;

    for (VstInt32 k = 0; k < frames; ++k) {
        // The readings trail the engine by one frame.
        lfoR = delay.getLfoDisplay();
        depthR = delay.getDepthDisplay();
        panR = delay.getPanDisplay();

        // Non-finite input is replaced first, so it never reaches the lines.
        const float rawL = finiteOrSilence(inL[k]);
        const float rawR = finiteOrSilence(inR[k]);
        float dryL = rawL, dryR = rawR;
        // In mono both channels carry the same fold, for the dry path as well as the engine input.
        if (mono) dryL = dryR = monoFold(rawL, rawR);
        // The guard is added to the dry signal that is mixed into the output, not only to the
        // engine input.
        dryL += kDenormalGuard;
        dryR += kDenormalGuard;

        float wetL, wetR;
        delay.processSample(dryL, dryR, wetL, wetR, health);

        // With mix 0.5, dry 1, wet 0 and gain 1, the output is 0.5.
        const float mL = (dryShare * dryL + mix * wetL) * g;
        const float mR = (dryShare * dryR + mix * wetR) * g;
        writeFrame(outL, outR, k, mL, mR, replacing);

        // Signed peaks of what is now in the output; an infinite sample from a
        // host's accumulating buffer must not stick in the meter.
        pkL = followPeak(pkL, belowInfinity(outL[k]), decay);
        pkR = followPeak(pkR, belowInfinity(outR[k]), decay);
    }

    lineHealth = health;
    peakLeft = pkL;
    peakRight = pkR;
    lfoReading = lfoR;
    depthReading = depthR;
    panReading = panR;
    return frames;
}
