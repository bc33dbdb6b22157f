// What every engine and processing loop computes the same way: the denormal
// guard, the mono fold, the held peaks of the meters and their reading curve,
// and the output gain law of a level fader.
#pragma once

#include <cmath>

// Added to signals at fixed points of every engine: keeps recursive paths out
// of subnormal numbers without touching the floating-point mode.
inline constexpr float kDenormalGuard = 1e-20f;

// The mono switch: both channels get the average of the two.
inline float monoFold(float left, float right) noexcept { return 0.5f * right + 0.5f * left; }

// A held peak takes a signed sample above it, otherwise falls by one frame's
// decay (an equal sample decays too): negative samples never raise it.
inline float followPeak(float held, float sample, double decay) noexcept {
    return sample > held ? sample : static_cast<float>(held * decay);
}

// The per-frame factor by which a held peak falls tenfold (20 dB) over the
// given number of frames.
inline double meterDecayOver(double frames) { return 1.0 / std::pow(10.0, 1.0 / frames); }

// What a meter shows of a held peak p: p^(1 / (p * 0.001 * scale)), which
// keeps 1 at 1 and pulls quiet levels towards 0 (the larger the scale, the
// faster); a peak of 0 or less reads 0. Each plug-in passes its own scale.
inline float meterReading(float peak, float scale) {
    if (!(peak > 0.0f)) return 0.0f;
    return std::pow(peak, 1.0f / (peak * 0.001f * scale));
}

// The linear gain of a level fader: 0 at 0, unity at 0.5, 11 at 1, linear in
// each half.
template <typename T>
constexpr T faderGain(T v) {
    return v >= T(0.5) ? (v - T(0.5)) * T(20) + T(1) : T(2) * v;
}
