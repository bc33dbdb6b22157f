/*
 * Runs the stereo compressor. Parameter changes are stored, passed into CompressorEngine and
 * written into the current program. Each audio block takes one Settings snapshot, runs either the
 * scalar reference loop or an SSE2/AVX2 kernel, then stores the envelopes and six peak meters
 * back. Meters and parameter values are Relaxed, so getParameter callers such as the editor can
 * read them while the audio thread writes them.
 */
#include "compressor_effect.h"

#include <cmath>
#include <cstdio>

#include "compressor_kernels.h"
#include "compressor_parameters.h"
#include "sample_guard.h"
#include "signal_helpers.h"

using namespace compressor;

CompressorEffect::CompressorEffect(audioMasterCallback callback)
    : BankedEffect(callback, kNumPrograms, kParameters,
                   {"Marvex Compressor", "MCompressor", fourCharId('C', 'P', 'M', 's')}, kReadings),
      engineCore(integerEngineRate(getSampleRate())) {
    mono = 0.0f;
    setNumInputs(2);
    setNumOutputs(2);
    setCanMono(true);

    // Gain meters start at 1, meaning no reduction yet, and level meters start at 0.
    for (int m = 0; m < kNumMeters; ++m) meters[m] = (m == kGainLeft || m == kGainRight) ? 1.0f : 0.0f;
    offerProcessingPaths(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2));
    // The rate reaches the engine before any program sets attack or release, so those coefficients
    // are computed at the real rate.
    applyRate();
    setCanReplacing(true);
    nameProgramsNumbered("Basic Compressor");
    initPrograms();
    // The first program is selected only after every program has been filled.
    setProgram(0);
}

CompressorEffect::~CompressorEffect() = default;

void CompressorEffect::initPrograms() {
    // Each program starts from the parameter table's defaults.
    for (VstInt32 p = 0; p < kNumPrograms; ++p) fillWithDefaults(p);
}

void CompressorEffect::applyRate() {
    // The integer rate feeds three places: the meter shaping in meterReading, the per-frame meter
    // decay, and the engine's coefficients.
    const std::int32_t r = integerEngineRate(getSampleRate());
    rate = r;
    meterDecay = meterDecayOver(static_cast<double>(r));
    engineCore.setSampleRate(r);
}

void CompressorEffect::sampleRateChanged() { applyRate(); }

void CompressorEffect::setParameter(VstInt32 index, float value) {
    // The host's values are already clean; this also covers the editor and
    // other in-process callers.
    if (!sanitizeParameter(value)) return;
    // Each case keeps its own copy for getParameter and sets the engine. Only indices handled here
    // reach storeInProgram.
    switch (index) {
        case kAttack:
            attackValue = value;
            engineCore.setAttack(value);
            break;
        case kRelease:
            releaseValue = value;
            engineCore.setRelease(value);
            break;
        // Stored inverted. A value of 0.8 gives x = 0.2 and a threshold of 0.05 / 0.2 = 0.25. A
        // value of 1 gives x = 0 and an infinite threshold, so compression never starts.
        case kThreshold:
            invertedThreshold = 1.0f - value;
            engineCore.setThreshold(1.0f - value);
            break;
        case kRatioLeft:
        case kRatioRight: {
            // Either ratio sets both channels.
            const float x = 1.0f - value;
            // Only the index that was written is stored in the program, although both channels
            // change.
            invertedRatioLeft = x;
            invertedRatioRight = x;
            engineCore.setRatioLeft(x);
            engineCore.setRatioRight(x);
            break;
        }
        case kMasterLevel:
            masterValue = value;
            engineCore.setMasterLevel(value);
            break;
        case kMono:
            mono = value;
            break;
        // Reading indices and unknown indices change nothing and are not stored.
        default:
            return;
    }
    storeInProgram(index, value);
}

float CompressorEffect::getParameter(VstInt32 index) {
    // Undoes the inversions that setParameter applied, so each control reads back what was last
    // set. Reading indices come from the engine and the meters, and anything else gives 0.
    switch (index) {
        case kAttack: return attackValue;
        case kRelease: return releaseValue;
        case kThreshold: return 1.0f - invertedThreshold;
        case kRatioLeft: return 1.0f - invertedRatioLeft;
        case kRatioRight: return 1.0f - invertedRatioRight;
        case kMasterLevel: return masterValue;
        case kMono: return mono;
        case kAttackReading: return engineCore.attackDisplay();
        case kReleaseReading: return engineCore.releaseDisplay();
        case kInputLeftReading: return meterReading(kInputLeft);
        case kInputRightReading: return meterReading(kInputRight);
        case kOutputLeftReading: return meterReading(kOutputLeft);
        case kOutputRightReading: return meterReading(kOutputRight);
        case kGainLeftReading: return meterReading(kGainLeft);
        case kGainRightReading: return meterReading(kGainRight);
        default: return 0.0f;
    }
}

float CompressorEffect::meterReading(Meter which) const {
    const float m = meters[which];
    // Gain meters bypass shaping. Level meters are shaped using the rate, loaded once per call.
    if (which == kGainLeft || which == kGainRight) return m;
    return ::meterReading(m, static_cast<float>(rate.load()));
}

void CompressorEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    processBlock(inputs, outputs, frames, false);
}

void CompressorEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    processBlock(inputs, outputs, frames, true);
}

void CompressorEffect::processBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    // An empty or negative block leaves the outputs, envelopes and meters untouched.
    if (frames <= 0) return;
    const ProcessingPath path = processingPath();
    if (path == ProcessingPath::Reference) {
        processReference(inputs, outputs, frames, replacing);
        return;
    }

    // Settings are taken once per block; a change lands on the next block.
    const CompressorEngine::Settings s = engineCore.settings();
    // mono is tested once per block, so a change to it also takes effect on the next block.
    const compressor::LoopSettings settings{s.attackCoef,    s.releaseCoef,   s.threshold,  s.inverseThreshold,
                                            s.exponentLeft, s.exponentRight, s.masterGain, mono != 0.0f};
    // The decay table is prepared again every block, because applyRate can change meterDecay from
    // another thread.
    meterDecayPowers.prepare(meterDecay);
    compressor::LoopState state{engineCore.envelopeLeft, engineCore.envelopeRight, {}, &meterDecayPowers};
    // A follower that went infinite or NaN would hold the gain there for good.
    if (!std::isfinite(state.envelopeLeft)) state.envelopeLeft = 0.0;
    // Both envelopes get the same reset as in the reference loop, so the kernels start from the
    // same state.
    if (!std::isfinite(state.envelopeRight)) state.envelopeRight = 0.0;
    for (int m = 0; m < kNumMeters; ++m) state.meters[m] = meters[m];
    // Channel 0 is left and channel 1 is right. Both input and output buffers must hold frames
    // samples.
    const StereoBlock io{inputs[0], inputs[1], outputs[0], outputs[1], frames, replacing};
    if (path == ProcessingPath::Avx2)
        compressor::avx2::processBlock(settings, state, io);
    else
        compressor::sse2::processBlock(settings, state, io);
    // Envelopes and meters are written back only after the kernel finishes, so readers see
    // whole-block values.
    engineCore.envelopeLeft = state.envelopeLeft;
    engineCore.envelopeRight = state.envelopeRight;
    for (int m = 0; m < kNumMeters; ++m) meters[m] = state.meters[m];
}

void CompressorEffect::processReference(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
    // Settings are taken once per block; a change lands on the next block.
    const CompressorEngine::Settings s = engineCore.settings();
    const bool foldToMono = mono != 0.0f;
    const double decay = meterDecay;
    const double threshold = s.threshold;
    const double inverseThreshold = s.inverseThreshold;
    const double exponentL = s.exponentLeft, exponentR = s.exponentRight;
    double envL = engineCore.envelopeLeft, envR = engineCore.envelopeRight;
    // A follower that went infinite or NaN would hold the gain there for good.
    if (!std::isfinite(envL)) envL = 0.0;
    if (!std::isfinite(envR)) envR = 0.0;
    float inPkL = meters[kInputLeft], inPkR = meters[kInputRight];
    float outPkL = meters[kOutputLeft], outPkR = meters[kOutputRight];
    float gainPkL = meters[kGainLeft], gainPkR = meters[kGainRight];

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (VstInt32 i = 0; i < frames; ++i) {
        // Non-finite input is replaced before it can reach the followers or the meters.
        float xL = finiteOrSilence(inL[i]);
        float xR = finiteOrSilence(inR[i]);
        // When folded to mono, both channels carry the same sample, so both followers and gains
        // match.
        if (foldToMono) xL = xR = monoFold(xL, xR);

        // Two guard offsets: the first feeds the input meters, the second the
        // detector and the output.
        const float mL = xL + kDenormalGuard, mR = xR + kDenormalGuard;
        // The detector, gain and output all use sL and sR, not the raw input.
        const float sL = mL + kDenormalGuard, sR = mR + kDenormalGuard;

        // Followers in double: a 5 s release coefficient is within 4e-5 of 1.
        const double aL = std::fabs(sL), aR = std::fabs(sR);
        // Rising input uses the attack coefficient and falling input uses the release. Example:
        // with q = 0.999, a jump from env 0 to |s| = 1 moves env to 0.001.
        const double qL = aL > envL ? s.attackCoef : s.releaseCoef;
        envL = (1.0 - qL) * aL + qL * envL;
        const double qR = aR > envR ? s.attackCoef : s.releaseCoef;
        envR = (1.0 - qR) * aR + qR * envR;

        // The square root of the follower value is the level compared against the threshold.
        const double levelL = std::sqrt(envL), levelR = std::sqrt(envR);
        // Below the threshold the gain is exactly 1. Above it the gain is (level /
        // threshold)^exponent, with exponent = -3.5 * ratio amount. Example: threshold 0.25, level
        // 0.5 and ratio amount 0.2 give 2^-0.7, about 0.616. A ratio amount of 0 gives a gain of 1
        // everywhere.
        const float gL = levelL < threshold ? 1.0f : static_cast<float>(std::pow(levelL * inverseThreshold, exponentL));
        const float gR = levelR < threshold ? 1.0f : static_cast<float>(std::pow(levelR * inverseThreshold, exponentR));

        // Make-up gain is applied after the compression gain.
        const float oL = gL * sL * s.masterGain;
        const float oR = gR * sR * s.masterGain;
        // writeFrame either replaces or adds to the output, according to replacing.
        writeFrame(outL, outR, i, oL, oR, replacing);

        // The input meters see the sample with a single guard offset, before the detector's second
        // one.
        inPkL = followPeak(inPkL, mL, decay);
        inPkR = followPeak(inPkR, mR, decay);
        // In the adding mode the output meters see the sum; a non-finite value
        // the host left in its buffer must not freeze them.
        outPkL = followPeak(outPkL, finiteOrSilence(outL[i]), decay);
        // Reading the output back after writing it lets the meter see the sum in adding mode.
        outPkR = followPeak(outPkR, finiteOrSilence(outR[i]), decay);
        // The gain meters follow the gain as a peak, so they fall back slowly after a dip.
        gainPkL = followPeak(gainPkL, gL, decay);
        gainPkR = followPeak(gainPkR, gR, decay);
    }

    // The followers persist into the next block, through either the reference loop or a kernel.
    engineCore.envelopeLeft = envL;
    engineCore.envelopeRight = envR;
    meters[kInputLeft] = inPkL;
    meters[kInputRight] = inPkR;
    meters[kOutputLeft] = outPkL;
    meters[kOutputRight] = outPkR;
    meters[kGainLeft] = gainPkL;
    meters[kGainRight] = gainPkR;
}
