// Peak and RMS of rendered audio, and their text in dBFS.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

class LevelMeter {
public:
    void add(float sample) {
        const double v = sample;
        peakValue = std::max(peakValue, std::abs(v));
        sumSquares += v * v;
        ++count;
    }
    double peak() const { return peakValue; }
    double rms() const { return count ? std::sqrt(sumSquares / static_cast<double>(count)) : 0.0; }

private:
    double peakValue = 0.0;
    double sumSquares = 0.0;
    std::int64_t count = 0;
};

// Linear level of -200 dBFS: anything quieter is reported as silence.
constexpr double kSilenceFloor = 1e-10;

// "-3.2 dBFS"; "-inf dBFS" for silence.
std::string decibelText(double linear);
