// The compressor's gain-computing state: time constants, threshold, ratios,
// make-up gain and the two envelope followers. The per-sample loop lives in
// CompressorEffect::processBlock, which reads a Settings snapshot once per
// block and owns the envelopes while it runs.
#pragma once

#include <cstdint>

#include "relaxed.h"

class CompressorEngine {
public:
    explicit CompressorEngine(std::int32_t sampleRate);

    // Recomputes both coefficients for a new rate, keeping the times in ms.
    void setSampleRate(std::int32_t rate);
    std::int32_t sampleRate() const { return rate; }

    // Normalized values: 0.5 to 500 ms and 5 to 5000 ms, linear.
    void setAttack(float v);
    void setRelease(float v);
    // x = 1 - threshold parameter; the threshold becomes 0.05 / x (infinite,
    // so never reached, at x = 0).
    void setThreshold(float x);
    // x = 1 - ratio parameter; 0 means no compression.
    void setRatioLeft(float x) { ratioLeft = x; }
    void setRatioRight(float x) { ratioRight = x; }
    // Normalized master level: 2v below 0.5, else (v - 0.5) * 20 + 1.
    void setMasterLevel(float v);

    // Attack and release in milliseconds / 100, for the editor's read-outs.
    float attackDisplay() const;
    float releaseDisplay() const;

    double attackMilliseconds() const { return attackMs; }
    double releaseMilliseconds() const { return releaseMs; }
    double attackCoefficient() const { return attackCoef; }
    double releaseCoefficient() const { return releaseCoef; }
    float thresholdLevel() const { return threshold; }
    float ratioAmountLeft() const { return ratioLeft; }
    float ratioAmountRight() const { return ratioRight; }
    float makeUpGain() const { return masterGain; }

    // Everything the per-sample loop needs, taken once per block.
    struct Settings {
        double attackCoef;
        double releaseCoef;
        float threshold;
        float inverseThreshold;
        float exponentLeft;
        float exponentRight;
        float masterGain;
    };
    Settings settings() const;

    // Follower states; written only by the audio thread.
    double envelopeLeft = 0.0;
    double envelopeRight = 0.0;

private:
    // One-pole coefficient that closes 99.9 % of a step in the given time.
    static double coefficientFor(std::int32_t rate, double milliseconds);

    Relaxed<double> attackMs{10.0};
    Relaxed<double> releaseMs{5000.0};
    Relaxed<float> masterGain{1.0f};
    Relaxed<float> threshold{0.01f};
    Relaxed<float> ratioLeft{1.0f};
    Relaxed<float> ratioRight{1.0f};
    Relaxed<std::int32_t> rate;
    // Zero until the first setAttack/setRelease; the effect loads a program
    // right after creating the engine.
    Relaxed<double> attackCoef{0.0};
    Relaxed<double> releaseCoef{0.0};
};
