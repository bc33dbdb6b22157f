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

// The slow test signal: a rounded triangle wave (0.5 Hz) with the same
// fade-in. Its slope stays near its largest most of the time and its corners
// are round, so it has no high harmonics for a filter to sharpen. Against its
// tiny steps, at a high rate, a delay read that blends in samples from the
// wrong end of its ring (a swept read passing its write position) stands
// out, even where the blend is spread over many samples.
float slowWave(std::int64_t frame, double rate, float amplitude);
double slowWaveCycles(double rate);

// How the output of a smooth input is judged.
struct ClickScale {
    double cycles;           // the input's fastest part, in cycles per sample
    double rate;             // samples per second
    double eventGapSeconds;  // steps closer than this are one event
    double isolatedPerSecond;  // fewer events than this are isolated clicks
    double threshold;        // steps larger than this many times a smooth wave's largest count
};

// How each test signal's output is judged at `rate`. Tones: steps over 8
// times a smooth one; isolated means under half an event per period of the
// highest tone; steps within 1 ms are one event. Slow wave: steps over 64
// times a smooth one (a sweep read from a table of LFO values moves its delay
// in tiny jumps that show as steps of up to about 35 times at 192 kHz, an
// artefact 80 dB down; a read passing its write position makes 150 and more);
// isolated means under 50 events a second, 25 ms apart.
ClickScale smoothTonesScale(double rate);
ClickScale slowWaveScale(double rate);

struct ClickFinding {
    double ratio = 0.0;    // largest step against the largest step of a smooth sine of the output's level
    int events = 0;        // separate steps above the threshold
    double seconds = 0.0;  // length judged
    double isolatedBelow = 0.0;  // events below this many are isolated
    int channel = 0;
    double firstSecond = 0.0;  // counted from the first frame measured
    // A few isolated steps: clicks. A step in (nearly) every period is the
    // effect shaping the wave.
    bool clicks() const;
    // Steps above the threshold too often to be isolated: a shaped wave, or
    // a fast sweep that jumps every time.
    bool frequentSteps() const;
    std::string describe() const;
};

// Collects the output of a smooth input and judges it.
class ClickDetector {
public:
    ClickDetector(int channels, const ClickScale& scale);
    void add(float* const* channels, int frames);
    ClickFinding finding() const;

private:
    ClickScale scale;
    std::vector<std::vector<float>> outputs;
};
