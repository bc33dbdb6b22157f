// Guards against bad values from the host: NaN and infinite audio, parameter
// values outside 0..1, and sample rates the engines cannot be built for.
#pragma once

#include <cmath>
#include <cstdint>

// Input samples no audio signal has (NaN, infinities, and magnitudes so large
// that feedback paths would overflow to infinity) are treated as silence, so
// that one bad block cannot poison delay lines, filters or meters for the rest
// of the session. The bound is 180 dB above full scale.
constexpr float kMaxSampleMagnitude = 1.0e9f;
inline float finiteOrSilence(float x) noexcept {
    return (x > -kMaxSampleMagnitude && x < kMaxSampleMagnitude) ? x : 0.0f;
}

// 0 for a finite value, NaN for an infinite or NaN one. Summed over a block it
// tells, with one test at the end, whether a recursive path went bad, at the
// cost of a subtraction and an addition per sample.
inline float nonFiniteMark(float x) noexcept { return x - x; }

// Normalized parameter from the host: clamped into 0..1. Returns false for NaN,
// which the caller ignores.
inline bool sanitizeParameter(float& v) noexcept {
    if (std::isnan(v)) return false;
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return true;
}

// Engines follow the host's rate within this range; a rate outside it is
// clamped for the engine.
constexpr float kMinEngineRate = 8000.0f;
constexpr float kMaxEngineRate = 768000.0f;

inline float engineRateFor(float hostRate) noexcept {
    if (!(hostRate > 0.0f) || !std::isfinite(hostRate)) return 44100.0f;
    if (hostRate < kMinEngineRate) return kMinEngineRate;
    if (hostRate > kMaxEngineRate) return kMaxEngineRate;
    return hostRate;
}

// The same as the whole number of frames per second the engines count in.
inline std::int32_t integerEngineRate(float hostRate) noexcept {
    return static_cast<std::int32_t>(engineRateFor(hostRate));
}

// A held peak that decays by a factor each frame would otherwise settle on a
// subnormal value for good and slow every later frame down: below this it is 0.
inline float settledPeak(float peak) noexcept { return peak < 1e-30f ? 0.0f : peak; }

// One output frame: processReplacing overwrites the host's buffers, process adds to them.
inline void writeFrame(float* outL, float* outR, int i, float left, float right, bool replacing) noexcept {
    if (replacing) {
        outL[i] = left;
        outR[i] = right;
    } else {
        outL[i] += left;
        outR[i] += right;
    }
}
