#include "compressor_engine.h"

#include <cmath>
#include <limits>

namespace {
constexpr float kMinTime = 0.001f;  // shortest normalized time: 0.5 ms attack, 5 ms release
}  // namespace

CompressorEngine::CompressorEngine(std::int32_t sampleRate) : rate(sampleRate > 0 ? sampleRate : 44100) {}

double CompressorEngine::coefficientFor(std::int32_t sampleRate, double milliseconds) {
    const float seconds = static_cast<float>(milliseconds * 0.001);
    const float samples = static_cast<float>(sampleRate) * seconds;
    return std::pow(1000.0, -1.0 / static_cast<double>(samples));
}

void CompressorEngine::setSampleRate(std::int32_t sampleRate) {
    if (sampleRate <= 0) return;
    rate = sampleRate;
    // Only recompute what a setter has already set: zero stays "not yet set".
    if (attackCoef.load() != 0.0) attackCoef = coefficientFor(sampleRate, attackMs);
    if (releaseCoef.load() != 0.0) releaseCoef = coefficientFor(sampleRate, releaseMs);
}

void CompressorEngine::setAttack(float v) {
    const float t = v > kMinTime ? v : kMinTime;
    const double ms = static_cast<double>(t * 500.0f);
    attackMs = ms;
    attackCoef = coefficientFor(rate, ms);
}

void CompressorEngine::setRelease(float v) {
    const float t = v > kMinTime ? v : kMinTime;
    const double ms = static_cast<double>(t * 5000.0f);
    releaseMs = ms;
    releaseCoef = coefficientFor(rate, ms);
}

void CompressorEngine::setThreshold(float x) {
    // x = 0 is "never compress"; a negative or NaN x would turn the gain law
    // into NaN, so it means the same.
    threshold = x > 0.0f ? 0.05f / x : std::numeric_limits<float>::infinity();
}

void CompressorEngine::setMasterLevel(float v) {
    masterGain = v < 0.5f ? 2.0f * v : (v - 0.5f) * 20.0f + 1.0f;
}

CompressorEngine::Settings CompressorEngine::settings() const {
    Settings s{};
    s.attackCoef = attackCoef;
    s.releaseCoef = releaseCoef;
    s.threshold = threshold;
    s.inverseThreshold = 1.0f / s.threshold;
    s.exponentLeft = -3.5f * ratioLeft;
    s.exponentRight = -3.5f * ratioRight;
    s.masterGain = masterGain;
    return s;
}
