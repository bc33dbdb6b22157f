#include "demo_signal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFade = 0.02;  // every voice fades out over its last 20 ms, so gaps stay silent

// Fixed-seed generator: the demo must not change from run to run.
class Noise {
public:
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state = 0x9E3779B9u;
};

class Mix {
public:
    explicit Mix(int sampleRate)
        : rate(sampleRate), left(frameAt(kDemoSeconds), 0.0), right(left.size(), 0.0) {}

    // Adds voice(t) (t in seconds from `start`, called once per frame in
    // order) from start to end, with equal-power pan in -1..1 and a short fade
    // at the end.
    template <typename Voice>
    void add(double start, double end, double pan, Voice&& voice) {
        const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
        const double gainL = std::cos(angle), gainR = std::sin(angle);
        const std::size_t first = frameAt(start), last = std::min(frameAt(end), left.size());
        for (std::size_t i = first; i < last; ++i) {
            const double time = static_cast<double>(i) / rate;
            const double t = std::max(time - start, 0.0);
            const double fade = std::clamp((end - time) / kFade, 0.0, 1.0);
            const double v = voice(t) * 0.5 * (1.0 - std::cos(std::numbers::pi * fade));
            left[i] += v * gainL;
            right[i] += v * gainR;
        }
    }

    StereoSignal finish(double peakTarget) const {
        double peak = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        const double scale = peak > 0.0 ? peakTarget / peak : 0.0;
        StereoSignal out;
        out.sampleRate = rate;
        out.left.resize(left.size());
        out.right.resize(right.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            out.left[i] = static_cast<float>(left[i] * scale);
            out.right[i] = static_cast<float>(right[i] * scale);
        }
        return out;
    }

private:
    std::size_t frameAt(double seconds) const {
        return static_cast<std::size_t>(std::llround(seconds * rate));
    }
    int rate;
    std::vector<double> left, right;
};

// A plucked or struck string: decaying harmonics, upper ones dying faster,
// with a 1.5 ms onset for a clear but click-free attack. Each partial is a
// decaying phasor advanced once per frame (called once per frame, in order).
auto pluck(int sampleRate, double frequency, double amplitude, double decay, int harmonics = 10) {
    std::vector<std::complex<double>> phasors, steps;
    for (int h = 1; h <= harmonics && frequency * h <= 16000.0; ++h) {
        const double rate = (1.0 + 0.6 * (h - 1)) / decay;
        phasors.emplace_back(std::pow(static_cast<double>(h), -1.2), 0.0);
        steps.push_back(std::polar(std::exp(-rate / sampleRate), kTwoPi * frequency * h / sampleRate));
    }
    return [=](double t) mutable {
        double sum = 0.0;
        for (std::size_t p = 0; p < phasors.size(); ++p) {
            sum += phasors[p].imag();
            phasors[p] *= steps[p];
        }
        return amplitude * std::min(t / 0.0015, 1.0) * sum;
    };
}

// A soft sawtooth-like tone with slow attack: steady material for modulation effects.
auto pad(double frequency, double amplitude) {
    return [=](double t) {
        double sum = 0.0;
        for (int h = 1; h <= 6; ++h) sum += std::sin(kTwoPi * frequency * h * t) / h;
        return amplitude * std::min(t / 0.08, 1.0) * sum;
    };
}

void addChords(Mix& mix, int rate) {
    // C, A minor, F, G: a bass note and a four-note arpeggio each, 0.6 s apart.
    struct Chord {
        double bass;
        double notes[4];
    };
    constexpr Chord chords[] = {
        {130.81, {261.63, 329.63, 392.00, 523.25}},
        {110.00, {220.00, 261.63, 329.63, 440.00}},
        {87.31, {174.61, 220.00, 261.63, 349.23}},
        {98.00, {196.00, 246.94, 293.66, 392.00}},
    };
    constexpr double pans[4] = {-0.6, -0.2, 0.2, 0.6};
    constexpr double end = 2.4;
    for (int c = 0; c < 4; ++c) {
        const double start = 0.6 * c;
        mix.add(start, end, 0.0, pluck(rate, chords[c].bass, 0.55, 0.45));
        for (int n = 0; n < 4; ++n) mix.add(start + 0.1 * n, end, pans[n], pluck(rate, chords[c].notes[n], 0.35, 0.3));
    }
}

void addDrums(Mix& mix) {
    constexpr double start = 3.0, step = 0.075, end = 4.2;
    constexpr int kicks[] = {0, 6, 8, 11};
    constexpr int snares[] = {4, 12, 15};
    for (int s : kicks)
        mix.add(start + s * step, end, 0.0, [](double t) {
            // Falling pitch from 120 to 45 Hz: phase is the integral of the frequency.
            const double phase = kTwoPi * (45.0 * t + 75.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
            return 0.9 * std::min(t / 0.001, 1.0) * std::exp(-t / 0.12) * std::sin(phase);
        });
    for (int s : snares) {
        auto noise = std::make_shared<Noise>();
        mix.add(start + s * step, end, -0.25, [noise](double t) {
            return std::exp(-t / 0.06) * (0.45 * noise->next() + 0.35 * std::sin(kTwoPi * 190.0 * t));
        });
    }
    for (int s = 0; s < 16; s += 2) {
        auto noise = std::make_shared<Noise>();
        auto previous = std::make_shared<double>(0.0);
        mix.add(start + s * step, end, 0.35, [noise, previous](double t) {
            // First difference of white noise: a thin, bright hat.
            const double n = noise->next();
            const double hiss = n - *previous;
            *previous = n;
            return 0.18 * std::exp(-t / 0.02) * hiss;
        });
    }
}

void addSustainedChord(Mix& mix) {
    constexpr double start = 4.7, end = 6.3;
    constexpr double notes[] = {130.81, 164.81, 196.00, 261.63};
    constexpr double pans[] = {-0.3, 0.3, -0.15, 0.15};
    for (int n = 0; n < 4; ++n) mix.add(start, end, pans[n], pad(notes[n], 0.16));
}

void addDynamics(Mix& mix, int rate) {
    // The same phrase loud and then 24 dB down, back to back.
    constexpr double notes[] = {329.63, 392.00, 523.25, 659.25};
    constexpr double quiet = 0.063;  // -24 dB
    for (int n = 0; n < 4; ++n) {
        mix.add(6.6 + 0.175 * n, 7.3, 0.0, pluck(rate, notes[n], 1.0, 0.25, 14));
        mix.add(7.3 + 0.175 * n, 8.0, 0.0, pluck(rate, notes[n], quiet, 0.25, 14));
    }
}

}  // namespace

StereoSignal generateDemoSignal(int sampleRate) {
    Mix mix(sampleRate);
    addChords(mix, sampleRate);
    addDrums(mix);
    addSustainedChord(mix);
    addDynamics(mix, sampleRate);
    return mix.finish(0.501);  // -6 dBFS: headroom for effects that add level
}
