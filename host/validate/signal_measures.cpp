/*
 * Generates the two smooth test signals and judges captured output for steps too large for a
 * smooth wave. The generators are pure functions of the frame index, so blocks of any size join
 * without seams. A ClickScale pairs a signal's fastest rate of change with the limits used to
 * judge it. ClickDetector stores every added sample per channel and judges only in finding(): it
 * compares each sample-to-sample step with 2 pi f A, groups steps over the threshold into
 * separated events and returns the worst channel.
 */
#include "signal_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The fade is counted in frames: 441 is 10 ms at 44.1 kHz, and it is shorter in time at higher
// rates.
constexpr double kFadeFrames = 441.0;
constexpr double kTones[] = {97.0, 131.0, 173.0};  // Hz, lowest to highest
constexpr double kPhases[] = {0.0, 1.3, 2.9};
constexpr double kSlowWave = 0.5;       // Hz
constexpr double kSlowWaveRounding = 0.98;  // 1 would be a sharp triangle
constexpr float kAudible = 1e-4f;       // outputs quieter than this have no clicks worth the name

}  // namespace

float peakOf(float* const* channels, int count, int frames) {
    float peak = 0.0f;
    for (int c = 0; c < count; ++c)
        for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(channels[c][i]));
    return peak;
}

float smoothTones(std::int64_t frame, double rate, float amplitude) {
    const double t = static_cast<double>(frame);
    // Raised-cosine fade: 0 at frame 0, 0.5 at frame 220.5 and 1 from frame 441 on, with zero
    // slope at both ends so the fade itself makes no step.
    const double fade = t >= kFadeFrames ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * t / kFadeFrames);
    double sum = 0.0;
    for (std::size_t k = 0; k < std::size(kTones); ++k)
        sum += std::sin(2.0 * std::numbers::pi * kTones[k] / rate * t + kPhases[k]);
    // Dividing by the tone count keeps the sum within plus or minus amplitude.
    return static_cast<float>(amplitude * fade * sum / static_cast<double>(std::size(kTones)));
}

double smoothTonesTop(double rate) { return kTones[std::size(kTones) - 1] / rate; }

float slowWave(std::int64_t frame, double rate, float amplitude) {
    const double t = static_cast<double>(frame);
    const double fade = t >= kFadeFrames ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * t / kFadeFrames);
    const double s = std::sin(2.0 * std::numbers::pi * kSlowWave / rate * t);
    // asin of 0.98 times a sine gives a triangle with rounded corners; dividing by asin(0.98)
    // scales it back so its peak is exactly amplitude.
    return static_cast<float>(amplitude * fade * std::asin(kSlowWaveRounding * s) / std::asin(kSlowWaveRounding));
}

double slowWaveCycles(double rate) { return kSlowWave / rate; }

ClickScale smoothTonesScale(double rate) {
    // Isolated means under half an event per period of the top tone, which is 0.5 * 173 = 86.5
    // events a second at any rate, since the rate cancels out.
    return {smoothTonesTop(rate), rate, 0.001, 0.5 * smoothTonesTop(rate) * rate, 8.0};
}

ClickScale slowWaveScale(double rate) { return {slowWaveCycles(rate), rate, 0.025, 50.0, 64.0}; }

// For example, 2 s of tones allows 86.5 * 2 = 173 events, so 5 events are clicks and 200 are
// frequent steps.
bool ClickFinding::clicks() const { return events > 0 && events < isolatedBelow; }

bool ClickFinding::frequentSteps() const { return events > 0 && !clicks(); }

std::string ClickFinding::describe() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "output %d jumps by up to %.1f times the largest step a smooth wave of its level and pitch can "
                  "make, %d time%s in %.1f s (the first %.3f s into the measured part)",
                  channel, ratio, events, events == 1 ? "" : "s", seconds, firstSecond);
    return text;
}

ClickDetector::ClickDetector(int channels, const ClickScale& how)
    : scale(how), outputs(static_cast<std::size_t>(std::max(channels, 0))) {}

void ClickDetector::add(float* const* channels, int frames) {
    for (std::size_t c = 0; c < outputs.size(); ++c) outputs[c].insert(outputs[c].end(), channels[c], channels[c] + frames);
}

ClickFinding ClickDetector::finding() const {
    ClickFinding worst;
    for (std::size_t c = 0; c < outputs.size(); ++c) {
        const std::vector<float>& x = outputs[c];
        if (x.size() < 2) continue;
        float peak = 0.0f;
        for (float v : x) peak = std::max(peak, std::fabs(v));
        // Silent output (peak at 1e-4 or below) would give a vanishing smooth bound, so it is
        // skipped. A NaN peak fails the > test and is skipped too.
        if (!(peak > kAudible) || !std::isfinite(peak)) continue;
        // A wave of peak A whose fastest part has f cycles per sample moves
        // about 2 pi f A per sample at most.
        const double smooth = 2.0 * std::numbers::pi * scale.cycles * static_cast<double>(peak);
        // For example, the slow wave at 48 kHz gives 0.025 * 48000 = 1200 frames.
        const auto gap = static_cast<std::int64_t>(scale.eventGapSeconds * scale.rate);
        ClickFinding found;
        found.channel = static_cast<int>(c);
        found.seconds = static_cast<double>(x.size()) / scale.rate;
        found.isolatedBelow = scale.isolatedPerSecond * found.seconds;
        // Starting more than gap before frame 0 makes the first step over the threshold count as
        // an event wherever it falls.
        std::int64_t lastEvent = -gap - 1;
        for (std::size_t i = 1; i < x.size(); ++i) {
            const double ratio = std::fabs(static_cast<double>(x[i]) - static_cast<double>(x[i - 1])) / smooth;
            found.ratio = std::max(found.ratio, ratio);
            if (ratio <= scale.threshold) continue;
            const auto at = static_cast<std::int64_t>(i);
            // A step within gap frames of the previous step over the threshold joins that event.
            // lastEvent moves on with every such step, so an unbroken run of close steps is one
            // event however long it lasts.
            if (at - lastEvent > gap) {
                if (found.events++ == 0) found.firstSecond = static_cast<double>(at) / scale.rate;
            }
            lastEvent = at;
        }
        // A channel that clicks beats one that doesn't; between two of the same kind the larger
        // ratio wins. A clicking channel therefore outranks a frequent-steps channel with a higher
        // ratio.
        const bool better = found.clicks() ? !worst.clicks() || found.ratio > worst.ratio
                                           : !worst.clicks() && found.ratio > worst.ratio;
        if (better) worst = found;
    }
    return worst;
}
