/*
 * Runs a stereo reverb: a shared pre-delay feeds, on each channel, parallel damped combs and then
 * series allpasses, followed by a two-band shelving equaliser, a width and wet/dry mix, and a
 * balance law. ReverbLines holds all delay memory for one rate in a single zeroed allocation; a
 * rate change publishes a fresh set, and each block takes the current one. Setters only store
 * values and derived gains, and mute and resume only count requests; prepareBlock applies these at
 * the start of every block. Stride-one blocks off the Reference path go run by run through the
 * SIMD kernels, others frame by frame, and both end in finishBlock.
 */
#include "reverb_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "cpu_features.h"
#include "float_environment.h"
#include "reverb_kernels.h"
#include "reverb_scales.h"
#include "sample_guard.h"
#include "signal_helpers.h"

namespace reverb {

namespace {

// True when all eight exponent bits are clear: zero or subnormal.
inline bool zeroOrSubnormal(float x) noexcept { return (std::bit_cast<std::uint32_t>(x) & 0x7F800000u) == 0; }

// A rate of zero or below falls back to the reference rate; any other rate is held within kMinRate
// to kMaxRate.
std::int32_t clampRate(std::int32_t rate) {
    if (rate <= 0) return kReferenceRate;
    return std::clamp(rate, kMinRate, kMaxRate);
}

// Highest shelf corner, as a share of the rate: 0.8 of Nyquist.
constexpr float kMaxCornerShare = 0.4f;

// Per-sample factor by which a held peak falls tenfold in half a second.
double meterDecayFor(std::int32_t rate) { return meterDecayOver(static_cast<double>(rate) * 0.5); }

}  // namespace

// Lengths scale with the rate and round to the nearest sample: 1000 at twice the reference rate
// becomes 2000. A result of 0 is raised to 1, so no line is empty.
std::int32_t scaledLength(std::int32_t referenceLength, std::int32_t rate) {
    if (rate == kReferenceRate) return referenceLength;
    const auto n = static_cast<std::int32_t>(
        std::lround(static_cast<double>(referenceLength) * static_cast<double>(rate) / kReferenceRate));
    return std::max<std::int32_t>(n, 1);
}

// ---------------------------------------------------------------------------
// Elements

float CombFilter::step(float x) noexcept {
    // The sample leaving the comb is flushed to zero if subnormal and fed through a one-pole
    // low-pass. The input plus that filtered value times feedback goes back into the same slot,
    // and the unfiltered sample is returned.
    float y = buffer[index];
    if (zeroOrSubnormal(y)) y = 0.0f;
    filterStore = damp1 * filterStore + y * damp2;
    if (zeroOrSubnormal(filterStore)) filterStore = 0.0f;
    buffer[index] = x + filterStore * feedback;
    if (++index >= length) index = 0;
    return y;
}

void CombFilter::setLength(std::int32_t n) noexcept {
    // The length stays between 1 and the buffer's capacity. A read index past the new length
    // restarts at 0, so the next step stays inside.
    length = std::clamp<std::int32_t>(n, 1, capacity);
    if (index >= length || index < 0) index = 0;
}

void CombFilter::clear() noexcept {
    if (buffer) std::memset(buffer, 0, static_cast<std::size_t>(capacity) * sizeof(float));
}

float AllpassFilter::step(float x) noexcept {
    // Returns the stored sample minus the input, and stores the input plus the stored sample times
    // feedback, which ReverbLines sets to 0.5.
    float b = buffer[index];
    if (zeroOrSubnormal(b)) b = 0.0f;
    const float y = b - x;
    buffer[index] = x + b * feedback;
    if (++index >= length) index = 0;
    return y;
}

void AllpassFilter::setLength(std::int32_t n) noexcept {
    length = std::clamp<std::int32_t>(n, 1, capacity);
    if (index >= length || index < 0) index = 0;
}

void AllpassFilter::clear() noexcept {
    if (buffer) std::memset(buffer, 0, static_cast<std::size_t>(capacity) * sizeof(float));
}

void PreDelayLine::write(float l, float r) noexcept {
    // The position is -1 after reset, so the first write lands in slot 0; each later write moves
    // one slot on, wrapping at size.
    if (size <= 0) return;
    if (++position >= size) position = 0;
    if (position < 0) position = 0;
    left[position] = l;
    right[position] = r;
}

void PreDelayLine::read(std::int32_t delay, float& l, float& r) const noexcept {
    // Before the first write, or with no memory, the line reads silence.
    if (size <= 0 || position < 0) {
        l = r = 0.0f;
        return;
    }
    // A delay from 0 to size - 1 counts back from the slot just written, so 0 returns this frame's
    // sample; any other delay reads one frame back. With size 10, position 2 and delay 5, the slot
    // is -3 + 10 = 7.
    std::int32_t i = (delay >= 0 && delay < size) ? position - delay : position - 1;
    if (i < 0) i += size;
    l = left[i];
    r = right[i];
}

void PreDelayLine::reset(std::int32_t newSize) noexcept {
    // Only the first size slots are zeroed, and the position returns to -1, so reads give silence
    // until the next write.
    size = std::clamp<std::int32_t>(newSize, 0, capacity);
    position = -1;
    if (size > 0) {
        std::memset(left, 0, static_cast<std::size_t>(size) * sizeof(float));
        std::memset(right, 0, static_cast<std::size_t>(size) * sizeof(float));
    }
}

// ---------------------------------------------------------------------------
// Equaliser

float shelfCorner(float f0, std::int32_t rate) {
    // The corner is held at 0.4 of the rate: at 16000 Hz, any shelf corner above 6400 Hz becomes
    // 6400 Hz.
    const float highest = kMaxCornerShare * static_cast<float>(rate);
    return f0 < highest ? f0 : highest;
}

BiquadCoefficients designShelf(ShelfKind kind, float f0, float gainDb, std::int32_t fs) {
    constexpr double kSlope = 1.0;
    // A is 10 to the power of the gain over 40, so 6 dB gives A of about 1.41. With a slope of 1,
    // beta reduces to the square root of 2A.
    const double A = std::pow(10.0, static_cast<double>(gainDb) * 0.025);
    const double w0 = 6.28318 * static_cast<double>(f0) / static_cast<double>(fs);
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    const double beta = std::sqrt((A * A + 1.0) / kSlope - (A - 1.0) * (A - 1.0));

    double b0, b1, b2, a0, a1, a2;
    if (kind == ShelfKind::Low) {
        b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta * sn);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta * sn);
        a0 = (A + 1.0) + (A - 1.0) * cs + beta * sn;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        a2 = (A + 1.0) + (A - 1.0) * cs - beta * sn;
    } else {
        b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta * sn);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta * sn);
        a0 = (A + 1.0) - (A - 1.0) * cs + beta * sn;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        a2 = (A + 1.0) - (A - 1.0) * cs - beta * sn;
    }

    BiquadCoefficients c;
    c.a0 = static_cast<float>(a0);
    c.a1 = static_cast<float>(a1);
    c.a2 = static_cast<float>(a2);
    c.b0 = static_cast<float>(b0);
    c.b1 = static_cast<float>(b1);
    c.b2 = static_cast<float>(b2);
    // The normalised set is divided by a0, so Section::run needs no division per sample; the raw
    // coefficients are kept alongside.
    c.b0n = static_cast<float>(b0 / a0);
    c.b1n = static_cast<float>(b1 / a0);
    c.b2n = static_cast<float>(b2 / a0);
    c.a1n = static_cast<float>(a1 / a0);
    c.a2n = static_cast<float>(a2 / a0);
    return c;
}

void ShelvingEq::configure(float lowDb, float highDb, std::int32_t rate) {
    const bool rateChanged = rate != sampleRate;
    sampleRate = rate;
    // A section is redesigned only when the rate or its own gain has changed, so calling this
    // every block costs little at steady settings.
    if (rateChanged || lowDb != lowGainDb) {
        lowGainDb = lowDb;
        low.coefficients = designShelf(ShelfKind::Low, shelfCorner(kLowShelfHz, rate), lowDb, rate);
    }
    if (rateChanged || highDb != highGainDb) {
        highGainDb = highDb;
        high.coefficients = designShelf(ShelfKind::High, shelfCorner(kHighShelfHz, rate), highDb, rate);
    }
}

void ShelvingEq::clearMemories() noexcept {
    for (Section* s : {&low, &high})
        for (Memory& m : s->memory) m = Memory{};
}

float ShelvingEq::Section::run(float x, int channel) noexcept {
    Memory& m = memory[channel];
    const BiquadCoefficients& c = coefficients;
    // A direct-form biquad, keeping separate two-sample histories of input and output for each
    // channel.
    const float y = c.b2n * m.x2 + c.b0n * x + c.b1n * m.x1 - c.a1n * m.y1 - c.a2n * m.y2;
    m.x2 = m.x1;
    m.x1 = x;
    m.y2 = m.y1;
    m.y1 = y;
    return y;
}

float ShelvingEq::process(float x, int channel) noexcept {
    // The guard is added before and after. A section whose gain is exactly 0 dB is skipped, and
    // its memory is left as it was.
    x = x + kDenormalGuard;
    if (lowGainDb != 0.0f) x = low.run(x, channel);
    if (highGainDb != 0.0f) x = high.run(x, channel);
    return x + kDenormalGuard;
}

// ---------------------------------------------------------------------------
// Engine

ReverbLines::ReverbLines(std::int32_t r, std::uint32_t number) : rate(r), serial(number) {
    std::int32_t combLengths[2][kCombsPerChannel], allpassLengths[2][kAllpassesPerChannel];
    // Each pre-delay channel holds r / 2 + 1 + kPreDelayRun frames; at 44100 Hz that is 22051 +
    // kPreDelayRun.
    const std::int32_t preDelaySize = r / 2 + 1 + kPreDelayRun;
    std::size_t total = 2 * static_cast<std::size_t>(preDelaySize);
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kCombsPerChannel; ++k)
            total += static_cast<std::size_t>(combLengths[ch][k] = scaledLength(kCombLengths[ch][k], r));
        for (int k = 0; k < kAllpassesPerChannel; ++k)
            total += static_cast<std::size_t>(allpassLengths[ch][k] = scaledLength(kAllpassLengths[ch][k], r));
    }
    // Zeroed, so every page is touched here rather than on the audio thread.
    storage.reset(new (std::nothrow) float[total]());
    // On a failed allocation the filters get no buffers; publishLines checks usable() and drops
    // such a set.
    if (!storage) return;

    // The single block is carved in the same order in which total was summed: the combs of both
    // channels, then the allpasses of both, then the left and right pre-delay.
    float* next = storage.get();
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kCombsPerChannel; ++k) {
            CombFilter& c = combs[ch][k];
            c.buffer = next;
            c.capacity = combLengths[ch][k];
            c.setLength(c.capacity);
            next += c.capacity;
        }
    }
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kAllpassesPerChannel; ++k) {
            AllpassFilter& a = allpasses[ch][k];
            a.buffer = next;
            a.capacity = allpassLengths[ch][k];
            a.setLength(a.capacity);
            // Every allpass feeds back by 0.5.
            a.feedback = 0.5f;
            next += a.capacity;
        }
    }
    preDelay.left = next;
    preDelay.right = next + preDelaySize;
    preDelay.capacity = preDelaySize;
    preDelay.size = preDelaySize;
}

// Clears the comb and allpass buffers, but not the combs' filter memories or the pre-delay.
void ReverbLines::clearTank() noexcept {
    for (auto& channel : combs)
        for (CombFilter& c : channel) c.clear();
    for (auto& channel : allpasses)
        for (AllpassFilter& a : channel) a.clear();
}

// The rate is clamped first, so sampleRate, the meter decay and the first lines all share it. The
// setters then derive every gain, and mute() asks the first block to clear the tank.
ReverbEngine::ReverbEngine(std::int32_t rate) {
    const std::int32_t r = clampRate(rate);
    sampleRate = r;
    mix = 0.0f;
    peakLeft = 0.0f;
    peakRight = 0.0f;
    meterDecay = meterDecayFor(r);
    publishLines(r);
    setProcessingPath(defaultProcessingPath(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2)));

    setMix(0.5f);
    setRoomSize(0.5f);
    setHighShelf(0.5f);
    setDamping(0.5f);
    setWidth(1.0f);
    setPreDelay(0.1f);
    setLowShelf(0.5f);
    setBalance(0.5f);
    mute();
}

ReverbEngine::~ReverbEngine() = default;

void ReverbEngine::setSampleRate(std::int32_t rate) {
    const std::int32_t r = clampRate(rate);
    sampleRate = r;
    meterDecay = meterDecayFor(r);
    // The pre-delay keeps its share of the longest delay at the new rate, and updateMix recomputes
    // the rate-dependent damping.
    preDelaySamples = static_cast<float>(longestPreDelay(r)) * preDelay;
    updateMix();
    publishLines(r);
}

void ReverbEngine::publishLines(std::int32_t rate) {
    // linesMade rises even when allocation fails, so every attempt gets its own serial. linesRate
    // stays unchanged on failure, so a later call with that rate tries again.
    if (rate == linesRate) return;
    auto fresh = std::make_unique<ReverbLines>(rate, ++linesMade);
    if (!fresh->usable()) return;  // no memory: the blocks keep the lines they have
    lines.publish(std::move(fresh));
    linesRate = rate;
}

// Lengths come from the engine's current rate, not from the published lines; an out-of-range
// channel or index gives 0.
std::int32_t ReverbEngine::combLength(int channel, int k) const {
    if (channel < 0 || channel > 1 || k < 0 || k >= kCombsPerChannel) return 0;
    return scaledLength(kCombLengths[channel][k], sampleRate);
}

std::int32_t ReverbEngine::allpassLength(int channel, int k) const {
    if (channel < 0 || channel > 1 || k < 0 || k >= kAllpassesPerChannel) return 0;
    return scaledLength(kAllpassLengths[channel][k], sampleRate);
}

void ReverbEngine::updateMix() {
    const float w = width;
    // Width 1 sends each tank channel only to its own side (wet1 = wet, wet2 = 0), while width 0
    // sends both sides wet / 2 each. With mix 0.5, wet is 1.
    wet1 = (w + 1.0f) * 0.5f * wet;
    wet2 = (1.0f - w) * 0.5f * wet;
    inputGain = 0.015f;
    combFeedbackValue = roomSize.load();
    // The damping low-pass keeps its time constant in seconds, so the tail's
    // colour does not change with the rate.
    const float d = damping;
    const std::int32_t rate = sampleRate;
    // The per-sample coefficient is d raised to the reference rate over the rate. For d = 0.5 at
    // twice the reference rate this gives about 0.707, and two such steps give 0.5, the same as
    // one step at the reference rate.
    combDamp1Value = rate == kReferenceRate
                         ? d
                         : static_cast<float>(std::pow(static_cast<double>(d),
                                                       static_cast<double>(kReferenceRate) / rate));
}

void ReverbEngine::setPreDelay(float v) {
    preDelay = v;
    preDelaySamples = static_cast<float>(longestPreDelay(sampleRate)) * v;
    updateMix();
}

float ReverbEngine::getPreDelay() const {
    return preDelaySamples / static_cast<float>(longestPreDelay(sampleRate));
}

void ReverbEngine::setRoomSize(float v) {
    roomSize = roomSizeFeedback(v);
    updateMix();
}

float ReverbEngine::getRoomSize() const {
    // Rounding in the scale and back can land just outside 0..1 (1.00000012
    // for a setting of 1); a host must read back a value it can set again.
    return std::clamp(roomSizeFromFeedback(roomSize.load()), 0.0f, 1.0f);
}

void ReverbEngine::setDamping(float v) {
    damping = dampingAmount(v);
    updateMix();
}

float ReverbEngine::getDamping() const { return dampingFromAmount(damping.load()); }

void ReverbEngine::setWidth(float v) {
    width = v;
    updateMix();
}

void ReverbEngine::setMix(float v) {
    mix = v;
    wet = v * 2.0f;
    updateMix();
}

void ReverbEngine::setLowShelf(float v) {
    lowShelf = v;
    updateMix();
}

void ReverbEngine::setHighShelf(float v) { highShelf = v; }

void ReverbEngine::setBalance(float v) {
    balance = v;
    updateMix();
}

float ReverbEngine::getMeter(int channel) const {
    if (channel != 0 && channel != 1) return 0.0f;
    // The meter reading gets the held peak and half a second's worth of frames at the current
    // rate.
    return meterReading(channel == 0 ? peakLeft : peakRight, static_cast<float>(sampleRate.load()) * 0.5f);
}

// The counter only grows; prepareBlock acts when it differs from the count last handled, so
// several requests between blocks act once.
void ReverbEngine::mute() { muteRequests = muteRequests + 1u; }

void ReverbEngine::resume() { resumeRequests = resumeRequests + 1u; }

void ReverbEngine::clearFilterMemories(ReverbLines& l) noexcept {
    for (auto& channel : l.combs)
        for (CombFilter& c : channel) c.filterStore = 0.0f;
    equaliser.clearMemories();
}

void ReverbEngine::prepareBlock(ReverbLines& l) {
    // New lines come silent; sound filtered at the old rate means nothing at the new one.
    if (l.serial != appliedLines) {
        clearFilterMemories(l);
        appliedLines = l.serial;
    }
    const std::uint32_t requested = muteRequests;
    if (requested != mutesDone) {
        l.clearTank();
        mutesDone = requested;
    }
    const std::uint32_t resumes = resumeRequests;
    if (resumes != resumesDone) {
        l.clearTank();
        clearFilterMemories(l);
        resumesDone = resumes;
    }

    // Feedback and damping are copied into every comb at each block, so a setter's change reaches
    // the tank at the next block's start. damp2 = 1 - damp1 gives the damping low-pass a gain of 1
    // at DC.
    const float feedback = combFeedbackValue;
    const float damp1 = combDamp1Value;
    for (auto& channel : l.combs) {
        for (CombFilter& c : channel) {
            c.feedback = feedback;
            c.damp1 = damp1;
            c.damp2 = 1.0f - damp1;
        }
    }
    // The equaliser is designed for the lines' rate, the rate this block's samples run at.
    equaliser.configure(shelfGainDb(lowShelf.load()), shelfGainDb(highShelf.load()), l.rate);
}

void ReverbEngine::processReplacing(const float* inL, const float* inR, float* outL, float* outR,
                                    std::int32_t frames, std::int32_t stride, float monoInput) {
    processBlock<false>(inL, inR, outL, outR, frames, stride, monoInput);
}

void ReverbEngine::processAdding(const float* inL, const float* inR, float* outL, float* outR,
                                 std::int32_t frames, std::int32_t stride, float monoInput) {
    processBlock<true>(inL, inR, outL, outR, frames, stride, monoInput);
}

template <bool Adding>
void ReverbEngine::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                std::int32_t frames, std::int32_t stride, float monoInput) {
    // Zero or negative frames, or any null buffer, leave the output untouched.
    if (frames <= 0 || !inL || !inR || !outL || !outR) return;
    const RateStorage<ReverbLines>::Block block(lines);
    ReverbLines* l = block.get();
    // With no lines available, the block writes nothing.
    if (!l) return;
    prepareBlock(*l);
    // processRuns offsets the buffers by start frames as though they were contiguous, so any
    // stride other than 1 takes the frame-by-frame path, as does the Reference path.
    if (processingPath.load() == static_cast<std::int32_t>(ProcessingPath::Reference) || stride != 1)
        processReference<Adding>(*l, inL, inR, outL, outR, frames, stride, monoInput);
    else
        processRuns<Adding>(*l, inL, inR, outL, outR, frames, monoInput);
}

template <bool Adding>
void ReverbEngine::processRuns(ReverbLines& l, const float* inL, const float* inR, float* outL, float* outR,
                               std::int32_t frames, float monoInput) {
    const ScopedFlushToZero flushToZero;  // the block-wise loops rely on it instead of testing every value
    const bool avx2 = processingPath.load() == static_cast<std::int32_t>(ProcessingPath::Avx2);
    // The pre-delay in samples is truncated to whole frames.
    const TankSettings tank{monoInput != 0.0f, inputGain, static_cast<std::int32_t>(preDelaySamples.load())};
    const float m = mix;
    // The wet and dry gains are square roots of mix and 1 - mix, so their squares sum to 1: a mix
    // of 0.5 gives about 0.707 each.
    const MixSettings mixing{equaliser.active(), std::sqrt(m), std::sqrt(1.0f - m), wet1, wet2, balance};
    meterDecayPowers.prepare(meterDecay);
    float pkL = peakLeft, pkR = peakRight;
    float health = 0.0f;
    RunScratch x;
    for (std::int32_t start = 0; start < frames; start += kRunFrames) {
        const int n = frames - start < kRunFrames ? static_cast<int>(frames - start) : kRunFrames;
        if (avx2)
            avx2::runTank(tank, l, inL + start, inR + start, n, x);
        else
            sse2::runTank(tank, l, inL + start, inR + start, n, x);
        // The equaliser runs between the tank kernel and the mix kernel, one frame at a time.
        if (mixing.equalised) {
            for (int k = 0; k < n; ++k) {
                x.wetLeft[k] = equaliser.processLeft(x.wetLeft[k]) + kDenormalGuard;
                x.wetRight[k] = equaliser.processRight(x.wetRight[k]) + kDenormalGuard;
            }
        }
        MixResult result{};
        const float* decay = meterDecayPowers.forValues(n);
        if (avx2)
            avx2::runMix(mixing, x, outL + start, outR + start, n, Adding, decay, result);
        else
            sse2::runMix(mixing, x, outL + start, outR + start, n, Adding, decay, result);
        health += result.health;
        const float decayOverRun = meterDecayPowers.forHeld(n);
        // The held peak falls by the run's factor, and the run's peak replaces it if larger.
        pkL = result.peakLeft > pkL * decayOverRun ? result.peakLeft : pkL * decayOverRun;
        pkR = result.peakRight > pkR * decayOverRun ? result.peakRight : pkR * decayOverRun;
    }
    finishBlock(l, health, pkL, pkR);
}

template <bool Adding>
void ReverbEngine::processReference(ReverbLines& l, const float* inL, const float* inR, float* outL, float* outR,
                                    std::int32_t frames, std::int32_t stride, float monoInput) {
    const bool mono = monoInput != 0.0f;
    const float gain = inputGain;
    const float w1 = wet1, w2 = wet2;
    const float m = mix;
    const float wetGain = std::sqrt(m);
    const float dryGain = std::sqrt(1.0f - m);
    const float b = balance;
    const auto delay = static_cast<std::int32_t>(preDelaySamples.load());
    const double decay = meterDecay;
    float pkL = peakLeft, pkR = peakRight;
    float health = 0.0f;

    for (std::int32_t n = 0; n < frames; ++n) {
        const float xL = finiteOrSilence(*inL);
        const float xR = finiteOrSilence(*inR);
        float dryL = xL, dryR = xR;
        // The meters, the tank and the dry mix all take the folded input.
        if (mono) dryL = dryR = monoFold(xL, xR);

        // Writing before reading lets a pre-delay of 0 pass this frame's input straight on.
        l.preDelay.write(dryL + kDenormalGuard, dryR + kDenormalGuard);
        float pL, pR;
        l.preDelay.read(delay, pL, pR);
        // Both channels are summed into a single tank input, scaled by inputGain, which updateMix
        // sets to 0.015.
        const float t = (pL + pR) * gain + kDenormalGuard;

        float accL = 0.0f, accR = 0.0f;
        // All combs of a channel take the same input and their outputs are summed; the allpasses
        // then run in series on that sum.
        for (int k = 0; k < kCombsPerChannel; ++k) {
            accL = accL + (l.combs[0][k].step(t) + kDenormalGuard);
            accR = accR + (l.combs[1][k].step(t) + kDenormalGuard);
        }
        for (int k = 0; k < kAllpassesPerChannel; ++k) {
            accL = l.allpasses[0][k].step(accL) + kDenormalGuard;
            accR = l.allpasses[1][k].step(accR) + kDenormalGuard;
        }
        const float eqL = equaliser.processLeft(accL) + kDenormalGuard;
        const float eqR = equaliser.processRight(accR) + kDenormalGuard;
        health += nonFiniteMark(eqL + eqR);

        // Each side takes its own tank channel by w1, the other by w2, and adds the dry input.
        const float L = wetGain * (eqL * w1 + eqR * w2) + dryGain * dryL;
        const float R = wetGain * (eqR * w1 + eqL * w2) + dryGain * dryR;
        float oL, oR;
        // A balance of 0.5 passes both sides unchanged. Above it the left fades and moves into the
        // right (at 1: left 0, right R + L); below it is the mirror image.
        if (b > 0.5f) {
            oL = 2.0f * (1.0f - b) * L;
            oR = R + 2.0f * (b - 0.5f) * L;
        } else {
            oL = L + 2.0f * (0.5f - b) * R;
            oR = 2.0f * b * R;
        }
        if constexpr (Adding) {
            *outL += oL;
            *outR += oR;
        } else {
            *outL = oL;
            *outR = oR;
        }

        // The meters follow the dry input, not the output.
        pkL = followPeak(pkL, dryL, decay);
        pkR = followPeak(pkR, dryR, decay);

        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }

    finishBlock(l, health, pkL, pkR);
}

void ReverbEngine::finishBlock(ReverbLines& l, float health, float pkL, float pkR) {
    // Everything recursive feeds the equaliser's output: if that went
    // infinite or NaN, the tank and the filters start again from silence
    // rather than stay poisoned.
    if (!std::isfinite(health)) {
        l.clearTank();
        clearFilterMemories(l);
    }

    // A decaying peak would otherwise settle on a subnormal value for good.
    if (zeroOrSubnormal(pkL)) pkL = 0.0f;
    if (zeroOrSubnormal(pkR)) pkR = 0.0f;
    // The stored peaks are what getMeter reads.
    peakLeft = pkL;
    peakRight = pkR;
}

}  // namespace reverb
