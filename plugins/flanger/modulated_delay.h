// The signal engine of the flanger and the chorus: a stereo pair of short
// delay lines whose read position a sine LFO sweeps, read with 4-point
// Catmull-Rom interpolation, with optional feedback and an auto-pan of the
// delayed signal. One engine, two modes fixed at construction.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "relaxed.h"
#include "sample_guard.h"

enum class ModulationMode { Flanger, Chorus };

// Everything that sets the two modes apart.
struct ModulationTraits {
    float delayScale;          // share of 50 ms the ring spans (centre delay is half of it)
    bool hasFeedback;          // chorus: the delayed signal is never written back
    float panAmountLimit;      // largest auto-pan swing the engine accepts
    bool panFromOwnOscillator; // chorus: a free-running pan LFO; flanger: the main LFO
};

constexpr ModulationTraits traitsFor(ModulationMode mode) {
    if (mode == ModulationMode::Flanger) return {0.05f, true, 0.96f, false};
    return {0.35f, false, std::numeric_limits<float>::max(), true};
}

struct DelayLengths {
    std::int32_t centre;  // delay at LFO value 0
    std::int32_t ring;    // used line length, and the delay at full positive swing
};

// The delays a mode uses at a sample rate: scale x 25 ms and scale x 50 ms in
// whole samples (0.35f is slightly below 0.35, hence 419 and not 420 at 48 kHz).
DelayLengths delayLengthsFor(float scale, std::int32_t sampleRate);

// The deepest sweep at which every interpolation tap reads written history.
// The taps reach from two samples newer to one sample older than the read
// position; none may land on the slot about to be written or beyond the oldest
// sample, so the delay stays within 2 .. ring - 1 samples. That is 0.964 for
// the flanger and 0.992 for the chorus at 44.1 kHz, 0.79 for the flanger at
// 11025 Hz, where its lines are 13 and 27 samples long.
float deepestSweepFor(DelayLengths lengths);

// Places the delayed pair in the stereo field. p = 0.5 passes it unchanged;
// above it the left signal is cross-fed into the right output (wholly at 1),
// below it the right signal into the left output (wholly at 0).
inline void applyPanLaw(float p, float left, float right, float& outLeft, float& outRight) noexcept {
    if (p > 0.5f) {
        outLeft = left * (1.0f - p) * 2.0f;
        outRight = right + left * (p - 0.5f) * 2.0f;
    } else {
        outLeft = left + right * (0.5f - p) * 2.0f;
        outRight = right * p * 2.0f;
    }
}

// 4-point, third-order Hermite (Catmull-Rom) value at fraction t between x0 and x1.
inline float catmullRom(float xm1, float x0, float x1, float x2, float t) noexcept {
    const float a1 = 0.5f * (x1 - xm1);
    const float a2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float a3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return x0 + t * (a1 + t * (a2 + t * a3));
}

class ModulatedDelay {
public:
    static constexpr std::int32_t kSineTableSize = 8192;
    static constexpr float kTwoPi = 6.2831855f;
    // The pan LFO's step is defined at this rate; other rates scale it so its
    // frequency in Hz stays the same.
    static constexpr std::int32_t kReferenceRate = 44100;
    static constexpr float kPanStepPerUnit = 0.0002f;  // cycles per sample at pan rate 1 (reference rate)

    // The main LFO's frequency of a rate setting: 0 to 10 Hz.
    static constexpr float lfoHzFor(float v) { return 10.0f * v; }
    // The pan LFO's frequency of a pan rate setting, at every rate: 0 to 8.82 Hz.
    static constexpr float panHzFor(float v) { return v * kPanStepPerUnit * static_cast<float>(kReferenceRate); }
    static constexpr float kGuard = 1e-20f;             // keeps the feedback path out of subnormals
    // Highest loop gain. At 1 the line never forgets: a DC offset adds up
    // without end and noise wanders off as a random walk. Just below it a ring
    // still lasts about a second, and since the interpolation never amplifies
    // a tone, a tone within A comes back within A / (1 - 0.99) = 100 A.
    static constexpr float kMaxFeedback = 0.99f;

    // A rate of 0 or less builds for 44100 Hz. The lines are allocated here,
    // once, for the highest rate the engine follows; a later rate change only
    // changes how much of them is used.
    ModulatedDelay(ModulationMode mode, std::int32_t sampleRate);

    ModulatedDelay(const ModulatedDelay&) = delete;
    ModulatedDelay& operator=(const ModulatedDelay&) = delete;

    // Setters: any thread. The audio thread picks them up at its next
    // latchSettings().
    void setSampleRate(std::int32_t sampleRate);
    void setRate(float v) { rateHz = lfoHzFor(v); }
    void setDepth(float v) { depthValue = v; }
    void setFeedback(float v) {
        if (traits.hasFeedback) feedbackValue = v;
    }
    void setPanAmount(float v) { panAmountValue = v < traits.panAmountLimit ? v : traits.panAmountLimit; }
    void setPanRate(float v) {
        if (traits.panFromOwnOscillator) panRateValue = v;
    }

    // Audio thread: takes the current settings for the samples that follow
    // (the processing loop calls it once per block). After a sample-rate change
    // it also clears the lines, whose contents belong to the old rate, and so
    // it does when the health the last block's steps summed is not finite:
    // an infinity or NaN went round the lines and would stay there.
    void latchSettings(float lastBlockHealth = 0.0f) noexcept;
    // One sample step; writes the delayed (wet) signal after auto-pan and
    // adds nonFiniteMark of what the taps read to health, a sum the caller
    // keeps over the block (in a register, not in the engine).
    inline void processSample(float inLeft, float inRight, float& outLeft, float& outRight, float& health) noexcept;

    // What the last step left for the editor's read-outs (audio thread).
    float getLfoDisplay() const { return running.lfoDisplay; }
    float getDepthDisplay() const { return running.depthDisplay; }
    float getPanDisplay() const { return running.panPosition; }

    ModulationMode mode() const { return modulationMode; }
    std::int32_t sampleRate() const { return rate; }
    std::int32_t centreDelay() const { return delayLengthsFor(traits.delayScale, rate).centre; }
    std::int32_t ringLength() const { return delayLengthsFor(traits.delayScale, rate).ring; }
    std::int32_t capacity() const { return lineCapacity; }
    float depth() const { return depthValue; }
    // The depth the sweep is held to at the current rate.
    float deepestSweep() const { return deepestSweepFor(delayLengthsFor(traits.delayScale, rate)); }
    float feedback() const { return feedbackValue; }
    float panAmount() const { return panAmountValue; }
    float panRate() const { return panRateValue; }
    float lfoHz() const { return rateHz; }
    // LFO phase increment in cycles per sample at the current rate.
    float lfoStep() const { return rateHz.load() / static_cast<float>(rate.load()); }
    float sineEntry(std::int32_t i) const { return sineTable[i & (kSineTableSize - 1)]; }

    // The settings a block runs with, latched at its start.
    struct Latched {
        std::int32_t centre = 0;
        std::int32_t ring = 1;
        float depth = 0.0f;
        float feedback = 0.0f;
        float panAmount = 0.0f;
        float panRate = 0.0f;
        float lfoStep = 0.0f;
        float panStep = 0.0f;
    };
    // What one step leaves for the next (audio thread only).
    struct Running {
        std::int32_t writeIndex = 0;
        float lfoPhase = 0.0f;
        float lfoValue = 0.0f;
        float lfoDisplay = 0.0f;
        float depthDisplay = 0.0f;
        float panPhase = 0.0f;
        float panPhaseStep = 0.0f;
        float panPosition = 0.0f;
    };
    // Everything a block-wise loop (modulated_kernels.h) runs on, between
    // latchSettings and the block's end.
    struct Voice {
        const Latched& settings;
        float* left;
        float* right;
        const float* sine;
        bool panFromOwnOscillator;
        Running& running;
    };
    Voice voice() noexcept {
        return {live, bufferLeft.data(), bufferRight.data(), sineTable, traits.panFromOwnOscillator, running};
    }

private:
    const ModulationMode modulationMode;
    const ModulationTraits traits;

    // Settings (written by any thread).
    Relaxed<std::int32_t> rate{kReferenceRate};
    Relaxed<float> rateHz{0.0f};
    Relaxed<float> depthValue{0.0f};
    Relaxed<float> feedbackValue{0.0f};
    Relaxed<float> panAmountValue{0.5f};
    Relaxed<float> panRateValue{0.0f};

    // Storage, fixed after construction: lines long enough for the highest rate.
    std::vector<float> bufferLeft, bufferRight;
    const float* sineTable = nullptr;  // shared by every instance
    std::int32_t lineCapacity = 0;

    // Running state (audio thread only).
    Latched live;
    std::int32_t latchedRate = 0;
    Running running;
};

inline void ModulatedDelay::processSample(float inLeft, float inRight, float& outLeft, float& outRight,
                                          float& health) noexcept {
    const Latched& s = live;
    Running& st = running;

    if (traits.panFromOwnOscillator) {
        st.panPhaseStep = s.panStep;
        st.panPhase += st.panPhaseStep;
        if (st.panPhase >= kTwoPi) st.panPhase -= kTwoPi;
    }

    st.lfoPhase += s.lfoStep;
    if (st.lfoPhase > 1.0f) st.lfoPhase -= 1.0f;
    // A phase of exactly 1 reads entry 0 again.
    st.lfoValue = sineTable[static_cast<std::int32_t>(static_cast<float>(kSineTableSize) * st.lfoPhase) & (kSineTableSize - 1)];
    st.lfoDisplay = (st.lfoValue + 1.0f) * 0.5f;
    st.depthDisplay = (1.0f - s.depth) * 0.5f + st.lfoDisplay * s.depth;

    const float m = s.depth * st.lfoValue;

    bool panActive;
    if (traits.panFromOwnOscillator) {
        panActive = s.panRate > 0.0f;
        if (panActive)
            st.panPosition = (1.0f - s.panAmount) * 0.5f + s.panAmount * (std::sin(st.panPhase) + 1.0f) * 0.5f;
    } else {
        panActive = s.panAmount > 0.0f;
        if (panActive) st.panPosition = (1.0f - s.panAmount) * 0.5f + s.panAmount * (st.lfoValue + 1.0f) * 0.5f;
    }

    const std::int32_t ring = s.ring;
    const float ringF = static_cast<float>(ring);
    const float d = static_cast<float>(s.centre) + m * static_cast<float>(ring - s.centre);
    float r = static_cast<float>(st.writeIndex) - d;
    if (r < 0.0f) r += ringF;
    if (r >= ringF) r -= ringF;
    std::int32_t i = static_cast<std::int32_t>(r);
    const float t = r - static_cast<float>(i);
    if (static_cast<std::uint32_t>(i) >= static_cast<std::uint32_t>(ring)) i = 0;  // rounding at the ring's ends
    const std::int32_t im1 = i == 0 ? ring - 1 : i - 1;
    std::int32_t i1 = i + 1;
    if (i1 >= ring) i1 -= ring;
    std::int32_t i2 = i1 + 1;
    if (i2 >= ring) i2 -= ring;

    float* left = bufferLeft.data();
    float* right = bufferRight.data();
    const float yL = catmullRom(left[im1], left[i], left[i1], left[i2], t);
    const float yR = catmullRom(right[im1], right[i], right[i1], right[i2], t);
    health += nonFiniteMark(yL + yR);

    // The taps were read first: one on writeIndex sees the sample of a ring ago.
    left[st.writeIndex] = yL * s.feedback + kGuard + inLeft;
    right[st.writeIndex] = yR * s.feedback + kGuard + inRight;
    if (++st.writeIndex >= ring) st.writeIndex = 0;

    if (panActive) {
        applyPanLaw(st.panPosition, yL, yR, outLeft, outRight);
    } else {
        st.panPosition = 0.5f;
        outLeft = yL;
        outRight = yR;
    }
}
