/*
 * Runs a stereo delay whose two channels share one ring sized from the sample rate, with
 * switchable two-stage resonant filters, feedback, cross-mix, dry paths and two peak meters.
 * setParameter stores each accepted value in the current program. processBlock snapshots the
 * settings once per block and runs either the reference loop or an SSE2 or AVX2 kernel. It then
 * writes back the ring position, the filter memories and the peaks. A ring with a new serial
 * resets the filters, and any non-finite value in the ring or a filter clears them all.
 */
#include "delay_effect.h"

#include <algorithm>
#include <cmath>

#include "delay_kernels.h"
#include "delay_parameters.h"
#include "sample_guard.h"
#include "signal_helpers.h"

using namespace delay;

namespace {
// Stands in for zero, negative or NaN delay settings; on an 88200-position ring it gives 8
// positions, because positionsFor truncates 8.82.
constexpr float kMinDelay = 0.0001f;
}  // namespace

DelayEffect::DelayEffect(audioMasterCallback callback)
    : BankedEffect(callback, kNumPrograms, kParameters, {"Marvex Delay", "Marvex Delay", fourCharId('M', 'x', 'D', 's')},
                   kReadings) {
    monoInput = 0.0f;
    setNumInputs(2);
    setNumOutputs(2);
    setCanMono(true);
    initEngine();
}

DelayEffect::~DelayEffect() = default;

void DelayEffect::initEngine() {
    // Only the two vector kernels are offered; processBlock still runs the scalar loop whenever
    // processingPath() reports Reference.
    offerProcessingPaths(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2));
    applyRate();
    setCanReplacing(true);
    nameProgramsNumbered("Basic Delay");
    initPrograms();
    setProgram(0);
}

void DelayEffect::initPrograms() {
    for (VstInt32 p = 0; p < kNumPrograms; ++p) fillWithDefaults(p);
}

std::int32_t DelayEffect::positionsFor(float delayParam) const {
    // Truncates toward zero: a setting of 0.5 on an 88200-position ring gives 44100 positions,
    // which is 22050 frames because each frame writes two positions.
    return static_cast<std::int32_t>(static_cast<float>(ringLength()) * delayParam);
}

void DelayEffect::applyRate() {
    // Two positions per engine-rate frame, since the left and right samples of a frame take
    // consecutive slots in the one ring.
    std::int32_t length = 2 * static_cast<std::int32_t>(engineRateFor(getSampleRate()));
    // A zero or negative result falls back to 88200, the length a 44100 engine rate gives.
    if (length <= 0) length = 88200;
    // An unchanged length keeps the current ring, its contents and its serial.
    if (length != ringPositions) {
        // ++ringsMade gives each new line a fresh serial, which processBlock compares with
        // appliedRing to reset the filters.
        auto line = std::make_unique<DelayLine>(length, ++ringsMade);
        if (line->length() != length) return;  // no memory for it: keep the ring and the rate it has
        ring.publish(std::move(line));
        ringPositions = length;
    }
    // Half the length is the ring's span in frames; the meter decay is derived from it even when
    // the ring was kept.
    meterDecay = meterDecayOver(static_cast<double>(length) * 0.5);
    // Both delays are rescaled from the stored settings, because positions depend on the ring
    // length.
    delayPositionsLeft = positionsFor(delayParamLeft);
    delayPositionsRight = positionsFor(delayParamRight);
}

void DelayEffect::sampleRateChanged() { applyRate(); }

void DelayEffect::setDelayLeft(float v) {
    // The negated test also catches NaN, which fails v > 0.
    if (!(v > 0.0f)) v = kMinDelay;
    // The corrected value is what setParameter then stores in the program.
    delayParamLeft = v;
    delayPositionsLeft = positionsFor(v);
}

void DelayEffect::setDelayRight(float v) {
    if (!(v > 0.0f)) v = kMinDelay;
    delayParamRight = v;
    delayPositionsRight = positionsFor(v);
}

void DelayEffect::setFilter(Filter& filter, float v) {
    float k = v;
    // Holds a finite input within 0.05 to 0.99, so 1 - k stays at least 0.01. setParameter stores
    // the unclamped value in the program, while getParameter reports this clamped one.
    if (v < 0.05f) k = 0.05f;
    if (k > 0.99f) k = 0.99f;
    filter.coef = k;
}

DelayEffect::FilterCoefficients DelayEffect::filterCoefficients(const Filter& filter) const {
    const float k = filter.coef;
    // Returns the input weight, the memory weight and the resonance gain; k = 0.5 gives a gain of
    // 3 times filterResonance, and 0.99 gives 101 times.
    return {k, 1.0f - k, (1.0f / (1.0f - k) + 1.0f) * filterResonance};
}

void DelayEffect::setFilterLeft(float v) { setFilter(filterLeft, v); }
void DelayEffect::setFilterRight(float v) { setFilter(filterRight, v); }

// Indices other than the fourteen settings, such as the meters, return without storing anything.
void DelayEffect::setParameter(VstInt32 index, float value) {
    switch (index) {
        case kDelayLeft: setDelayLeft(value); value = delayParamLeft; break;
        case kDelayRight: setDelayRight(value); value = delayParamRight; break;
        case kFeedbackLeft: setFeedbackLeft(value); break;
        case kFeedbackRight: setFeedbackRight(value); break;
        case kLevelLeft: setLevelLeft(value); break;
        case kLevelRight: setLevelRight(value); break;
        case kFilterOnLeft: setFilterOnLeft(value); break;
        case kFilterOnRight: setFilterOnRight(value); break;
        case kFilterLeft: setFilterLeft(value); break;
        case kFilterRight: setFilterRight(value); break;
        case kCrossMix: setCrossMix(value); break;
        case kDryLeft: setDryLeft(value); break;
        case kDryRight: setDryRight(value); break;
        case kMonoInput: setMonoInput(value); break;
        default: return;
    }
    storeInProgram(index, value);
}

float DelayEffect::getParameter(VstInt32 index) {
    switch (index) {
        case kDelayLeft: return delayParamLeft;
        case kDelayRight: return delayParamRight;
        case kFeedbackLeft: return feedbackLeft;
        case kFeedbackRight: return feedbackRight;
        case kLevelLeft: return levelLeft;
        case kLevelRight: return levelRight;
        case kFilterOnLeft: return filterOnLeft;
        case kFilterOnRight: return filterOnRight;
        case kFilterLeft: return filterLeft.coef;
        case kFilterRight: return filterRight.coef;
        case kCrossMix: return crossMix;
        case kDryLeft: return dryLeft;
        case kDryRight: return dryRight;
        case kMonoInput: return monoInput;
        case kMeterLeft: return meterReading(0);
        case kMeterRight: return meterReading(1);
        default: return 0.0f;
    }
}

float DelayEffect::meterReading(int channel) const {
    // Channel 0 reads the left peak, and any other channel the right; the ring length goes along
    // to the shared ::meterReading.
    return ::meterReading(channel == 0 ? peakLeft : peakRight, static_cast<float>(ringLength()));
}

void DelayEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    // Following the VST2 convention, process adds to the outputs and processReplacing overwrites
    // them; both go through processBlock.
    processBlock(inputs, outputs, frames, false);
}

void DelayEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    processBlock(inputs, outputs, frames, true);
}

void DelayEffect::clearSignalState(DelayLine& line) noexcept {
    // writeIndex is left as it is; only the ring's samples and the four filter memories go back to
    // zero.
    line.clear();
    filterLeft.stage1 = filterLeft.stage2 = 0.0f;
    filterRight.stage1 = filterRight.stage2 = 0.0f;
}

void DelayEffect::processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    if (frames <= 0) return;
    const RateStorage<DelayLine>::Block block(ring);
    DelayLine* line = block.get();
    // Without a usable ring nothing is written, so the outputs stay as the host gave them.
    if (!line || line->length() <= 0) return;
    // A new ring means a new rate: it starts silent, and so must the filters,
    // whose memories belong to the old one.
    if (line->serial != appliedRing) {
        filterLeft.stage1 = filterLeft.stage2 = 0.0f;
        filterRight.stage1 = filterRight.stage2 = 0.0f;
        appliedRing = line->serial;
    }
    // The reference loop reads the members itself, so it returns before the kernel settings are
    // built.
    if (processingPath() == ProcessingPath::Reference) {
        processReference(*line, inputs, outputs, frames, replacing);
        return;
    }
    const std::int32_t length = line->length();
    const auto [kL, dL, fL] = filterCoefficients(filterLeft);
    const auto [kR, dR, fR] = filterCoefficients(filterRight);
    const float m = crossMix;
    // This is the same snapshot that processReference takes. The positions are clamped to 0
    // through the ring length. The cross-mix becomes own and other weights: 1 and 0 at mix 0, and
    // 0.5 each at mix 1.
    const delay::LoopSettings settings{monoInput != 0.0f,
                                       filterOnLeft > 0.0f,
                                       filterOnRight > 0.0f,
                                       {kL, dL, fL},
                                       {kR, dR, fR},
                                       std::min<std::int32_t>(std::max<std::int32_t>(delayPositionsLeft, 0), length),
                                       std::min<std::int32_t>(std::max<std::int32_t>(delayPositionsRight, 0), length),
                                       feedbackLeft,
                                       feedbackRight,
                                       levelLeft,
                                       levelRight,
                                       dryLeft,
                                       dryRight,
                                       1.0f - 0.5f * m,
                                       0.5f * m};
    meterDecayPowers.prepare(meterDecay);
    delay::LoopState state{line->data(),       length,           line->writeIndex, {filterLeft.stage1, filterLeft.stage2},
                           {filterRight.stage1, filterRight.stage2}, peakLeft,  peakRight,  0.0f,
                           &meterDecayPowers};
    // An out-of-range write index restarts the ring at slot 0 rather than writing outside it.
    if (state.writeIndex >= length || state.writeIndex < 0) state.writeIndex = 0;
    const StereoBlock io{inputs[0], inputs[1], outputs[0], outputs[1], frames, replacing};
    if (processingPath() == ProcessingPath::Avx2)
        delay::avx2::processBlock(settings, state, io);
    else
        delay::sse2::processBlock(settings, state, io);
    // The kernel works on the state's copies; without these writes the next block would start
    // again from the old position and memories.
    line->writeIndex = state.writeIndex;
    filterLeft.stage1 = state.left.stage1;
    filterLeft.stage2 = state.left.stage2;
    filterRight.stage1 = state.right.stage1;
    filterRight.stage2 = state.right.stage2;
    float health = state.health;
    // The kernel's health sum and the filter marks are added together, so one non-finite value
    // anywhere leaves the total non-finite.
    health += nonFiniteMark(state.left.stage1) + nonFiniteMark(state.left.stage2) +
              nonFiniteMark(state.right.stage1) + nonFiniteMark(state.right.stage2);
    if (!std::isfinite(health)) clearSignalState(*line);
    peakLeft = settledPeak(state.peakLeft);
    peakRight = settledPeak(state.peakRight);
}

void DelayEffect::processReference(DelayLine& line, float** inputs, float** outputs, VstInt32 frames,
                                   bool replacing) {
    const std::int32_t length = line.length();

    // Settings are taken once per block; a change lands on the next block.
    const bool mono = monoInput != 0.0f;
    const bool filterOnL = filterOnLeft > 0.0f, filterOnR = filterOnRight > 0.0f;
    const auto [kL, dL, fL] = filterCoefficients(filterLeft);
    const auto [kR, dR, fR] = filterCoefficients(filterRight);
    const std::int32_t posL = std::min<std::int32_t>(std::max<std::int32_t>(delayPositionsLeft, 0), length);
    const std::int32_t posR = std::min<std::int32_t>(std::max<std::int32_t>(delayPositionsRight, 0), length);
    const float fbL = feedbackLeft, fbR = feedbackRight;
    const float lvL = levelLeft, lvR = levelRight, dryL = dryLeft, dryR = dryRight;
    const float m = crossMix;
    const float own = 1.0f - 0.5f * m, other = 0.5f * m;
    const double decay = meterDecay;
    float pkL = peakLeft, pkR = peakRight;
    float s1L = filterLeft.stage1, s2L = filterLeft.stage2;
    float s1R = filterRight.stage1, s2R = filterRight.stage2;
    float* samples = line.data();
    std::int32_t w = line.writeIndex;
    if (w >= length || w < 0) w = 0;
    float health = 0.0f;

    float* inL = inputs[0];
    float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (VstInt32 i = 0; i < frames; ++i) {
        // Non-finite host input becomes silence before it can reach the filters or the ring.
        const float rawL = finiteOrSilence(inL[i]);
        const float rawR = finiteOrSilence(inR[i]);
        float xL = rawL, xR = rawR;
        if (mono) xL = xR = monoFold(rawL, rawR);

        if (filterOnL) {
            // The first stage smooths the input plus the guard and the resonance feedback (s1 -
            // s2) times f. The second stage smooths the first, and its output replaces the signal.
            s1L = kL * ((s1L - s2L) * fL + xL + kDenormalGuard) + dL * s1L;
            s2L = kL * s1L + dL * s2L;
            xL = s2L;
        }
        if (filterOnR) {
            s1R = kR * ((s1R - s2R) * fR + xR + kDenormalGuard) + dR * s1R;
            s2R = kR * s1R + dR * s2R;
            xR = s2R;
        }
        // This guarded signal is both what enters the ring and what the dry path plays.
        const float eL = xL + kDenormalGuard;
        const float eR = xR + kDenormalGuard;

        // Left reads posL positions behind the write index, wrapping once: w = 3 and posL = 10 on
        // an 88200 ring give slot 88193. A posL of 0 or of length reads w itself, the value
        // written a full ring ago, just before it is overwritten.
        std::int32_t r = w - posL;
        if (r < 0) r += length;
        const float yL = samples[r];
        samples[w] = eL + fbL * yL;
        // Advancing between the channels puts right's slot just after left's, and right's read
        // counts back from the advanced index.
        if (++w >= length) w = 0;

        r = w - posR;
        if (r < 0) r += length;
        const float yR = samples[r];
        samples[w] = eR + fbR * yR;
        if (++w >= length) w = 0;
        // Only the delayed samples are checked per frame; the filter memories are checked once
        // after the loop.
        health += nonFiniteMark(yL + yR);

        const float wL = yL * own + yR * other;
        const float wR = yR * own + yL * other;
        const float oL = eL * dryL + wL * lvL;
        const float oR = eR * dryR + wR * lvR;
        writeFrame(outL, outR, i, oL, oR, replacing);

        // The meters follow what the output buffer holds after writing, which in adding mode
        // includes the host's own signal.
        const float mL = outL[i], mR = outR[i];
        pkL = followPeak(pkL, mL, decay);
        pkR = followPeak(pkR, mR, decay);
    }

    line.writeIndex = w;
    filterLeft.stage1 = s1L;
    filterLeft.stage2 = s2L;
    filterRight.stage1 = s1R;
    filterRight.stage2 = s2R;
    // An infinity or NaN in the ring or a filter would circulate for good:
    // they start again from silence.
    health += nonFiniteMark(s1L) + nonFiniteMark(s2L) + nonFiniteMark(s1R) + nonFiniteMark(s2R);
    if (!std::isfinite(health)) clearSignalState(line);
    peakLeft = settledPeak(pkL);
    peakRight = settledPeak(pkR);
}
