// How the compressor's normalized settings map to the quantities its engine
// runs on: one function per quantity, used by the engine and by the texts.
#pragma once

namespace compressor {

// The shortest time setting: 0.5 ms of attack, 5 ms of release.
inline constexpr float kShortestTime = 0.001f;

// Attack time in milliseconds: 0.5 to 500, linear.
constexpr double attackMilliseconds(float v) {
    return static_cast<double>((v > kShortestTime ? v : kShortestTime) * 500.0f);
}
// Release time in milliseconds: 5 to 5000, linear.
constexpr double releaseMilliseconds(float v) {
    return static_cast<double>((v > kShortestTime ? v : kShortestTime) * 5000.0f);
}
// A time as the editor's read-out holds it: milliseconds / 100.
constexpr float timeReading(double milliseconds) { return static_cast<float>(milliseconds * 0.01); }

}  // namespace compressor
