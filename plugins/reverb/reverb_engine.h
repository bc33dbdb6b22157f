// The reverb's signal processor: stereo pre-delay, a mono tank input feeding
// eight damped feedback combs and four series all-passes per channel, a
// two-band shelving equaliser, an equal-power wet/dry mix, width and balance,
// and held input peaks for the meters.
//
// Threads: setters and getters run on the host's dispatcher or automation
// threads and only write Relaxed settings; the block operations own every
// buffer and filter memory. A block takes the settings once at its start, so a
// change (including a new sample rate or a mute) lands on the next block. The
// lines whose lengths follow the rate are made by setSampleRate, on the
// thread that sets the rate, and handed to the blocks through a RateStorage.
#pragma once

#include <cstdint>
#include <memory>

#include "peak_decay.h"
#include "processing_path_request.h"
#include "rate_storage.h"
#include "relaxed.h"
#include "sample_guard.h"
#include "signal_helpers.h"

namespace reverb {

constexpr std::int32_t kReferenceRate = 44100;  // the rate the element lengths are tuned for
constexpr std::int32_t kMinRate = static_cast<std::int32_t>(kMinEngineRate);
constexpr std::int32_t kMaxRate = static_cast<std::int32_t>(kMaxEngineRate);
constexpr int kCombsPerChannel = 8;
constexpr int kAllpassesPerChannel = 4;

// Element lengths in samples at the reference rate; [0] left, [1] right, the
// right side 23 samples longer for decorrelation.
constexpr std::int32_t kCombLengths[2][kCombsPerChannel] = {
    {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
    {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640},
};
constexpr std::int32_t kAllpassLengths[2][kAllpassesPerChannel] = {
    {556, 441, 341, 225},
    {579, 464, 364, 248},
};

// A reference length scaled to a rate (nearest sample, at least 1).
std::int32_t scaledLength(std::int32_t referenceLength, std::int32_t rate);

// A damped feedback comb: the one-pole low-pass sits inside the loop.
struct CombFilter {
    float feedback = 0.0f;
    float filterStore = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 1.0f;
    float* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t capacity = 0;
    std::int32_t index = 0;

    float step(float x) noexcept;
    // Clamped into 1..capacity; the position wraps if it fell outside.
    void setLength(std::int32_t n) noexcept;
    void clear() noexcept;
};

struct AllpassFilter {
    float feedback = 0.5f;
    float* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t capacity = 0;
    std::int32_t index = 0;

    float step(float x) noexcept;
    void setLength(std::int32_t n) noexcept;
    void clear() noexcept;
};

// Stereo history for the pre-delay; reads at whole-sample delays.
struct PreDelayLine {
    float* left = nullptr;
    float* right = nullptr;
    std::int32_t capacity = 0;
    std::int32_t size = 0;
    std::int32_t position = -1;

    void write(float l, float r) noexcept;
    // A delay of 0 gives the pair just written; one of size or more the oldest.
    void read(std::int32_t delay, float& l, float& r) const noexcept;
    // New size (clamped to the capacity); the history is cleared.
    void reset(std::int32_t newSize) noexcept;
};

struct BiquadCoefficients {
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    // The normalized set the filter runs on.
    float b0n = 1.0f, b1n = 0.0f, b2n = 0.0f, a1n = 0.0f, a2n = 0.0f;
};

enum class ShelfKind { Low, High };
constexpr float kLowShelfHz = 300.0f;
constexpr float kHighShelfHz = 8000.0f;

// The corner a shelf named after f0 gets at a rate. The design is only stable
// below Nyquist, so a corner above 0.4 x rate (8 kHz below 20 kHz) moves down
// to it; from 20 kHz up every corner is the named one.
float shelfCorner(float f0, std::int32_t rate);

// Shelf with slope 1 and gain gainDb at corner f0 (Hz) for rate fs.
BiquadCoefficients designShelf(ShelfKind kind, float f0, float gainDb, std::int32_t fs);

// Low shelf at 300 Hz then high shelf at 8000 Hz (see shelfCorner). A section
// at exactly 0 dB is skipped and its memories kept, so it resumes where it
// left off.
class ShelvingEq {
public:
    // Redesigns the sections whose gain or rate differs; memories are kept.
    void configure(float lowDb, float highDb, std::int32_t rate);
    float processLeft(float x) noexcept { return process(x, 0); }
    float processRight(float x) noexcept { return process(x, 1); }
    // Whether any section is in use; without one, process only adds its guards.
    bool active() const { return lowGainDb != 0.0f || highGainDb != 0.0f; }
    void clearMemories() noexcept;

    float lowShelfGainDb() const { return lowGainDb; }
    float highShelfGainDb() const { return highGainDb; }
    const BiquadCoefficients& lowSection() const { return low.coefficients; }
    const BiquadCoefficients& highSection() const { return high.coefficients; }

private:
    struct Memory {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    struct Section {
        BiquadCoefficients coefficients;
        Memory memory[2];  // left, right
        float run(float x, int channel) noexcept;
    };
    float process(float x, int channel) noexcept;

    float lowGainDb = 0.0f;
    float highGainDb = 0.0f;
    std::int32_t sampleRate = 0;
    Section low, high;
};

// Everything whose length follows the rate: the combs, the all-passes and
// the pre-delay, in one zeroed allocation made for one rate.
struct ReverbLines {
    // Frames a pre-delay line holds beyond the longest pre-delay: a run of up
    // to this many frames may be written before it is read.
    static constexpr std::int32_t kPreDelayRun = PeakDecayTable::kRun;

    ReverbLines(std::int32_t rate, std::uint32_t serial);
    // False when the memory could not be had.
    bool usable() const { return storage != nullptr; }
    // Silences the combs and all-passes; the damping memories stay.
    void clearTank() noexcept;

    const std::int32_t rate;
    const std::uint32_t serial;  // tells these lines from the ones before, even at the same address
    std::unique_ptr<float[]> storage;
    CombFilter combs[2][kCombsPerChannel];
    AllpassFilter allpasses[2][kAllpassesPerChannel];
    PreDelayLine preDelay;
};

class ReverbEngine {
public:
    // Makes the lines for the rate and applies the defaults. A rate outside
    // kMinRate..kMaxRate is clamped (44100 for 0 or less).
    explicit ReverbEngine(std::int32_t sampleRate);
    virtual ~ReverbEngine();

    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;

    // Follows a new host rate: element lengths scale by rate / 44100 and the
    // pre-delay, shelves and meters use the new rate. New, silent lines are
    // made here for the next block; what a running block uses is freed after it.
    void setSampleRate(std::int32_t rate);
    // The loop the blocks run: the per-frame reference or a block-wise one
    // (see reverb_kernels.h); the fastest the processor runs at first.
    void setProcessingPath(ProcessingPath path) { processingPath = static_cast<std::int32_t>(path); }
    std::int32_t getSampleRate() const { return sampleRate; }

    // Setters take normalized values in 0..1.
    void setPreDelay(float v);
    float getPreDelay() const;
    void setRoomSize(float v);
    float getRoomSize() const;
    void setDamping(float v);
    float getDamping() const;
    void setWidth(float v);
    float getWidth() const { return width; }
    void setMix(float v);
    float getMix() const { return wet / 2.0f; }
    void setLowShelf(float v);
    float getLowShelf() const { return lowShelf; }
    void setHighShelf(float v);
    float getHighShelf() const { return highShelf; }
    void setBalance(float v);
    float getBalance() const { return balance; }

    // Display value of the held input peak of channel 0 or 1.
    virtual float getMeter(int channel) const;
    float heldPeak(int channel) const { return channel == 0 ? peakLeft : peakRight; }
    double getMeterDecay() const { return meterDecay; }

    // Silences the combs and all-passes from the next block on; the pre-delay,
    // equaliser memories and peaks keep their state.
    void mute();
    // Processing starts again: from the next block on, the tank is silent and
    // every filter memory (comb damping, equaliser) starts from rest, so
    // nothing from before the stop comes back through a shelf that was
    // switched off meanwhile. The pre-delay and the peaks keep their state.
    void resume();

    // monoInput other than exactly 0 folds the input to mono. The pointers all
    // advance by stride after each frame; inputs may alias outputs.
    void processReplacing(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames,
                          std::int32_t stride, float monoInput);
    void processAdding(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames,
                       std::int32_t stride, float monoInput);

    // Derived settings, for inspection.
    float getRoomSizeFeedback() const { return roomSize; }
    float getDampingValue() const { return damping; }
    float getWet1() const { return wet1; }
    float getWet2() const { return wet2; }
    float getPreDelaySamples() const { return preDelaySamples; }
    // Damping pole the combs use at the current rate.
    float combDamp1() const { return combDamp1Value; }
    // Element lengths at the current rate (channel 0 left, 1 right).
    std::int32_t combLength(int channel, int k) const;
    std::int32_t allpassLength(int channel, int k) const;

private:
    template <bool Adding>
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames,
                      std::int32_t stride, float monoInput);
    // The per-frame loop: the definition the block-wise ones are held to.
    template <bool Adding>
    void processReference(ReverbLines& lines, const float* inL, const float* inR, float* outL, float* outR,
                          std::int32_t frames, std::int32_t stride, float monoInput);
    template <bool Adding>
    void processRuns(ReverbLines& lines, const float* inL, const float* inR, float* outL, float* outR,
                     std::int32_t frames, float monoInput);
    // Block start: picks up new lines, a mute request and the settings.
    void prepareBlock(ReverbLines& lines);
    // Block end: clears what went non-finite, stores the peaks.
    void finishBlock(ReverbLines& lines, float health, float peakLeft, float peakRight);
    // Makes and publishes lines for a rate other than the published one's.
    void publishLines(std::int32_t rate);
    void clearFilterMemories(ReverbLines& lines) noexcept;
    void updateMix();

    // Settings (any thread).
    Relaxed<std::int32_t> sampleRate{kReferenceRate};
    Relaxed<float> inputGain{0.015f};
    Relaxed<float> roomSize{0.0f};
    Relaxed<float> damping{0.0f};
    Relaxed<float> wet{0.0f};
    Relaxed<float> wet1{0.0f};
    Relaxed<float> wet2{0.0f};
    Relaxed<float> width{0.0f};
    Relaxed<float> mix{0.0f};
    Relaxed<float> balance{0.0f};
    Relaxed<float> preDelay{0.0f};  // the normalized setting, kept to rescale on a rate change
    Relaxed<float> preDelaySamples{0.0f};
    Relaxed<float> lowShelf{0.5f};
    Relaxed<float> highShelf{0.5f};
    Relaxed<float> combFeedbackValue{0.0f};
    Relaxed<float> combDamp1Value{0.0f};
    Relaxed<double> meterDecay{0.0};
    Relaxed<std::uint32_t> muteRequests{0};
    Relaxed<std::uint32_t> resumeRequests{0};
    Relaxed<std::int32_t> processingPath{0};
    // Written by the block operations, read by the meters.
    Relaxed<float> peakLeft{0.0f};
    Relaxed<float> peakRight{0.0f};

    // The lines for the current rate (made by the rate-setting thread).
    RateStorage<ReverbLines> lines;
    std::int32_t linesRate = 0;
    std::uint32_t linesMade = 0;

    // Processing state (block operations only).
    ShelvingEq equaliser;
    std::uint32_t appliedLines = 0;
    std::uint32_t mutesDone = 0;
    std::uint32_t resumesDone = 0;
    PeakDecayTable meterDecayPowers;
};

}  // namespace reverb
