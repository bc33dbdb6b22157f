// Measures the extreme checks take of a plug-in's output: its peak, and
// clicks in what should be a smooth wave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest magnitude among the first `frames` frames of the channels.
float peakOf(float* const* channels, int count, int frames);

// The smooth test signal of the click check at `rate`: three tones a little
// apart (so that no delay makes it look like itself, as a single sine does
// once per period), fading in over the first 10 ms so that its start is no
// step either. Peaks near `amplitude`.
float smoothTones(std::int64_t frame, double rate, float amplitude);
// Its highest tone, in cycles per sample: a sum of the tones moves at most
// 2 pi times this times its peak per sample.
double smoothTonesTop(double rate);

struct ClickFinding {
    double ratio = 0.0;  // largest step against the largest step of a smooth sine of the output's level
    int events = 0;      // separate steps above the threshold
    double periods = 0.0;  // periods of the highest tone measured
    int channel = 0;
    std::int64_t firstFrame = 0;  // counted from the first frame measured
    // A few isolated steps: clicks. A step in (nearly) every period is the
    // effect shaping the wave.
    bool clicks() const;
    std::string describe() const;
};

// Collects the output of a smooth input whose fastest part has
// `cyclesPerSample` and judges it.
class ClickDetector {
public:
    // Steps larger than this many times a smooth wave's largest are clicks.
    static constexpr double kThreshold = 8.0;

    ClickDetector(int channels, double cyclesPerSample);
    void add(float* const* channels, int frames);
    ClickFinding finding() const;

private:
    double cycles;
    std::vector<std::vector<float>> outputs;
};
