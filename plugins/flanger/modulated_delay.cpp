#include "modulated_delay.h"

#include <algorithm>

#include "sample_guard.h"

namespace {
// Four taps need a ring of at least this many samples; every supported rate
// gives more (20 samples in flanger mode at the lowest, 8000 Hz).
constexpr std::int32_t kMinRing = 4;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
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

ModulatedDelay::ModulatedDelay(ModulationMode mode, std::int32_t sampleRate)
    : modulationMode(mode), traits(traitsFor(mode)) {
    lineCapacity = delayLengthsFor(traits.delayScale, static_cast<std::int32_t>(kMaxEngineRate)).ring;
    bufferLeft.assign(static_cast<std::size_t>(lineCapacity), 0.0f);
    bufferRight.assign(static_cast<std::size_t>(lineCapacity), 0.0f);

    sineTable.resize(kSineTableSize);
    for (std::int32_t i = 0; i < kSineTableSize; ++i)
        sineTable[static_cast<std::size_t>(i)] = static_cast<float>(
            std::sin(static_cast<double>(i) / kSineTableSize * static_cast<double>(kTwoPi)));

    setSampleRate(sampleRate);
    latchedRate = rate;
    latchSettings();
}

void ModulatedDelay::setSampleRate(std::int32_t sampleRate) {
    if (sampleRate <= 0) sampleRate = kReferenceRate;
    rate = std::clamp(sampleRate, static_cast<std::int32_t>(kMinEngineRate), static_cast<std::int32_t>(kMaxEngineRate));
}

void ModulatedDelay::latchSettings() noexcept {
    const std::int32_t r = rate;
    const DelayLengths lengths = delayLengthsFor(traits.delayScale, r);
    live.ring = std::min(lengths.ring, lineCapacity);
    live.centre = std::min(lengths.centre, live.ring);

    if (r != latchedRate) {
        // Samples of the old rate would come back at the wrong pitch and time.
        std::fill(bufferLeft.begin(), bufferLeft.end(), 0.0f);
        std::fill(bufferRight.begin(), bufferRight.end(), 0.0f);
        writeIndex = 0;
        latchedRate = r;
    }
    if (writeIndex >= live.ring || writeIndex < 0) writeIndex = 0;

    // Depth beyond 0..1 would move the read position outside the ring.
    live.depth = std::clamp(finiteOr(depthValue, 0.0f), 0.0f, 1.0f);
    live.feedback = traits.hasFeedback ? finiteOr(feedbackValue, 0.0f) : 0.0f;
    live.panAmount = finiteOr(panAmountValue, 0.0f);
    live.panRate = traits.panFromOwnOscillator ? finiteOr(panRateValue, 0.0f) : 0.0f;

    const float fr = static_cast<float>(r);
    live.lfoStep = std::max(finiteOr(rateHz / fr, 0.0f), 0.0f);
    const float panScale = kPanStepPerUnit * (static_cast<float>(kReferenceRate) / fr);
    live.panStep = std::max(live.panRate * panScale * kTwoPi, 0.0f);
}
