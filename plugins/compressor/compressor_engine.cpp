/*
 * Turns normalized compressor settings into the engine's stored values: times in milliseconds with
 * their one-pole coefficients, the threshold and the make-up gain. settings() collects them into
 * one snapshot for each audio block.
 */
#include "compressor_engine.h"

#include <cmath>
#include <limits>

#include "compressor_scales.h"
#include "signal_helpers.h"

float CompressorEngine::attackDisplay() const { return compressor::timeReading(attackMs); }
float CompressorEngine::releaseDisplay() const { return compressor::timeReading(releaseMs); }

// A non-positive rate falls back to 44100.
CompressorEngine::CompressorEngine(std::int32_t sampleRate) : rate(sampleRate > 0 ? sampleRate : 44100) {}

double CompressorEngine::coefficientFor(std::int32_t sampleRate, double milliseconds) {
    // Seconds and samples are computed in float before the power is taken in double.
    const float seconds = static_cast<float>(milliseconds * 0.001);
    const float samples = static_cast<float>(sampleRate) * seconds;
    // q = 1000^(-1 / samples), so after that many samples q^samples = 0.001. Example: 10 ms at
    // 44100 Hz is 441 samples, giving q of about 0.98446.
    return std::pow(1000.0, -1.0 / static_cast<double>(samples));
}

void CompressorEngine::setSampleRate(std::int32_t sampleRate) {
    if (sampleRate <= 0) return;
    // A non-positive rate is ignored and keeps the previous one.
    rate = sampleRate;
    // Only recompute what a setter has already set: zero stays "not yet set".
    if (attackCoef.load() != 0.0) attackCoef = coefficientFor(sampleRate, attackMs);
    if (releaseCoef.load() != 0.0) releaseCoef = coefficientFor(sampleRate, releaseMs);
}

void CompressorEngine::setAttack(float v) {
    const double ms = compressor::attackMilliseconds(v);
    attackMs = ms;
    attackCoef = coefficientFor(rate, ms);
}

void CompressorEngine::setRelease(float v) {
    const double ms = compressor::releaseMilliseconds(v);
    releaseMs = ms;
    releaseCoef = coefficientFor(rate, ms);
}

void CompressorEngine::setThreshold(float x) {
    // x = 0 is "never compress"; a negative or NaN x would turn the gain law
    // into NaN, so it means the same.
    threshold = x > 0.0f ? 0.05f / x : std::numeric_limits<float>::infinity();
}

void CompressorEngine::setMasterLevel(float v) { masterGain = faderGain(v); }

CompressorEngine::Settings CompressorEngine::settings() const {
    Settings s{};
    s.attackCoef = attackCoef;
    s.releaseCoef = releaseCoef;
    s.threshold = threshold;
    // An infinite threshold gives an inverse of 0. That product is never used, because every
    // finite level stays below the threshold.
    s.inverseThreshold = 1.0f / s.threshold;
    // A ratio amount of 1 gives an exponent of -3.5, and 0 gives 0, which means no compression.
    s.exponentLeft = -3.5f * ratioLeft;
    s.exponentRight = -3.5f * ratioRight;
    s.masterGain = masterGain;
    return s;
}
