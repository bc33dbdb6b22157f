#include "modulated_delay.h"

#include <algorithm>

namespace {
// Four taps need a ring of at least this many samples; every supported rate
// gives more (20 samples in flanger mode at the lowest, 8000 Hz).
constexpr std::int32_t kMinRing = 4;
// Shortest and (below the ring length) longest delay whose taps all read
// written history; see deepestSweepFor.
constexpr std::int32_t kNewestTapsDelay = 2;
constexpr std::int32_t kOldestTapMargin = 1;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// One cycle of a sine, the same for every instance: made once, by the first.
const float* sharedSineTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(ModulatedDelay::kSineTableSize);
        for (std::int32_t i = 0; i < ModulatedDelay::kSineTableSize; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(
                static_cast<double>(i) / ModulatedDelay::kSineTableSize * static_cast<double>(ModulatedDelay::kTwoPi)));
        return t;
    }();
    return table.data();
}
}  // namespace

DelayLengths delayLengthsFor(float scale, std::int32_t sampleRate) {
    const std::int32_t quarter = sampleRate * 25 / 1000;
    const std::int32_t half = sampleRate * 50 / 1000;
    // In double: a float product would round 0.35f x 1200 up to 420.
    std::int32_t centre = static_cast<std::int32_t>(static_cast<double>(scale) * quarter);
    std::int32_t ring = static_cast<std::int32_t>(static_cast<double>(scale) * half);
    ring = std::max(ring, kMinRing);
    centre = std::clamp(centre, 0, ring);
    return {centre, ring};
}

float deepestSweepFor(DelayLengths lengths) {
    const std::int32_t swing = lengths.ring - lengths.centre;
    if (swing <= 0) return 0.0f;
    const std::int32_t down = lengths.centre - kNewestTapsDelay;
    const std::int32_t up = lengths.ring - kOldestTapMargin - lengths.centre;
    const float deepest = static_cast<float>(std::min(down, up)) / static_cast<float>(swing);
    return std::clamp(deepest, 0.0f, 1.0f);
}

ModulatedDelay::ModulatedDelay(ModulationMode mode, std::int32_t sampleRate)
    : modulationMode(mode), traits(traitsFor(mode)) {
    lineCapacity = delayLengthsFor(traits.delayScale, static_cast<std::int32_t>(kMaxEngineRate)).ring;
    bufferLeft.assign(static_cast<std::size_t>(lineCapacity), 0.0f);
    bufferRight.assign(static_cast<std::size_t>(lineCapacity), 0.0f);

    sineTable = sharedSineTable();

    setSampleRate(sampleRate);
    latchedRate = rate;
    latchSettings();
}

void ModulatedDelay::setSampleRate(std::int32_t sampleRate) {
    if (sampleRate <= 0) sampleRate = kReferenceRate;
    rate = std::clamp(sampleRate, static_cast<std::int32_t>(kMinEngineRate), static_cast<std::int32_t>(kMaxEngineRate));
}

void ModulatedDelay::latchSettings(float lastBlockHealth) noexcept {
    const std::int32_t r = rate;
    const DelayLengths lengths = delayLengthsFor(traits.delayScale, r);
    live.ring = std::min(lengths.ring, lineCapacity);
    live.centre = std::min(lengths.centre, live.ring);

    // Samples of the old rate would come back at the wrong pitch and time, and
    // an infinity or NaN would circulate for good.
    if (r != latchedRate || !std::isfinite(lastBlockHealth)) {
        std::fill(bufferLeft.begin(), bufferLeft.end(), 0.0f);
        std::fill(bufferRight.begin(), bufferRight.end(), 0.0f);
        running.writeIndex = 0;
        latchedRate = r;
    }
    if (running.writeIndex >= live.ring || running.writeIndex < 0) running.writeIndex = 0;

    // A deeper sweep would read across the write position.
    const float deepest = deepestSweepFor({live.centre, live.ring});
    live.depth = std::clamp(finiteOr(depthValue, 0.0f), 0.0f, deepest);
    live.feedback = traits.hasFeedback ? std::clamp(finiteOr(feedbackValue, 0.0f), 0.0f, kMaxFeedback) : 0.0f;
    live.panAmount = finiteOr(panAmountValue, 0.0f);
    live.panRate = traits.panFromOwnOscillator ? finiteOr(panRateValue, 0.0f) : 0.0f;

    const float fr = static_cast<float>(r);
    live.lfoStep = std::max(finiteOr(rateHz / fr, 0.0f), 0.0f);
    const float panScale = kPanStepPerUnit * (static_cast<float>(kReferenceRate) / fr);
    live.panStep = std::max(live.panRate * panScale * kTwoPi, 0.0f);
}
