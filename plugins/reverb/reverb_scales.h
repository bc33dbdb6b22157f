// How the reverb's normalized settings map to the quantities the engine runs
// on: one function per quantity, used by the engine and by the texts hosts and
// the editor show. Templates, so each caller keeps its own precision.
#pragma once

#include <cstdint>

namespace reverb {

// Comb feedback of the room size: 0.7 to 0.98.
template <typename T>
constexpr T roomSizeFeedback(T v) {
    return v * T(0.28) + T(0.7);
}
template <typename T>
constexpr T roomSizeFromFeedback(T feedback) {
    return (feedback - T(0.7)) / T(0.28);
}

// Damping of the combs' low-pass: 0 to 0.4.
template <typename T>
constexpr T dampingAmount(T v) {
    return v * T(0.4);
}
template <typename T>
constexpr T dampingFromAmount(T amount) {
    return amount / T(0.4);
}

// Gain of either shelf: -20 dB at 0, 0 dB at 0.5, +20 dB at 1.
template <typename T>
constexpr T shelfGainDb(T v) {
    return (v - T(0.5)) * T(40);
}

// The longest pre-delay, half a second: in samples at a rate, and in ms.
constexpr std::int32_t longestPreDelay(std::int32_t rate) { return rate / 2; }
constexpr double kLongestPreDelayMs = 500.0;

}  // namespace reverb
