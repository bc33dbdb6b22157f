// Test signals and the measurements the tests make on them: a stereo pair of
// channel buffers, deterministic noise and sines, energy, echo lags, pitch.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace signal_support {

constexpr float kSampleRate = 44100.0f;

struct Stereo {
    std::vector<float> left, right;

    Stereo() = default;
    // frames of a constant on each channel: silence unless given.
    explicit Stereo(std::size_t frames, float l = 0.0f, float r = 0.0f) : left(frames, l), right(frames, r) {}
    Stereo(std::vector<float> l, std::vector<float> r) : left(std::move(l)), right(std::move(r)) {}

    std::size_t frames() const { return left.size(); }
};

inline std::size_t seconds(double s) { return static_cast<std::size_t>(s * kSampleRate); }

// Deterministic white noise in -1..1.
inline std::vector<float> noise(std::size_t frames, std::uint32_t seed) {
    std::vector<float> out(frames);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

inline std::vector<float> sine(std::size_t frames, double hz) {
    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n)
        out[n] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(n) / kSampleRate));
    return out;
}

inline double energy(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double e = 0.0;
    for (std::size_t n = from; n < from + count; ++n) e += static_cast<double>(x[n]) * x[n];
    return e;
}

// Per window, the lag in 1..maxLag at which the output correlates best with
// the input: the delay of the strongest echo.
inline std::vector<int> echoLagTrack(const std::vector<float>& in, const std::vector<float>& out, int maxLag) {
    std::vector<int> lags;
    for (std::size_t start = 1024; start + 1024 <= out.size(); start += 1024) {
        int best = 1;
        double bestValue = -1e300;
        for (int lag = 1; lag <= maxLag; ++lag) {
            double c = 0.0;
            for (std::size_t n = start; n < start + 1024; ++n) c += static_cast<double>(out[n]) * in[n - lag];
            if (c > bestValue) bestValue = c, best = lag;
        }
        lags.push_back(best);
    }
    return lags;
}

// The pitch of L + R (with equal inputs, twice the wet signal whatever the
// pan) from upward zero crossings, averaged over four cycles, after 0.1 s.
inline std::vector<double> pitchTrack(const Stereo& out) {
    std::vector<double> crossings, hz;
    for (std::size_t n = seconds(0.1); n < out.left.size(); ++n) {
        const double a = out.left[n - 1] + out.right[n - 1], b = out.left[n] + out.right[n];
        if (a < 0.0 && b >= 0.0) crossings.push_back(static_cast<double>(n - 1) + a / (a - b));
    }
    for (std::size_t k = 4; k < crossings.size(); k += 4) hz.push_back(4.0 * kSampleRate / (crossings[k] - crossings[k - 4]));
    return hz;
}

// How many times a trajectory rises above level + hysteresis after having
// been below level - hysteresis: the cycles of a modulation in it.
inline int upwardCrossings(const std::vector<double>& x, double level, double hysteresis) {
    int count = 0;
    bool below = !x.empty() && x.front() < level;
    for (double v : x) {
        if (below && v > level + hysteresis) ++count, below = false;
        else if (!below && v < level - hysteresis) below = true;
    }
    return count;
}

}  // namespace signal_support
