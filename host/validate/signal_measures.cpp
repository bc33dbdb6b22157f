#include "signal_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kFadeFrames = 441.0;
constexpr double kTones[] = {97.0, 131.0, 173.0};  // Hz, lowest to highest
constexpr double kPhases[] = {0.0, 1.3, 2.9};
constexpr float kAudible = 1e-4f;       // outputs quieter than this have no clicks worth the name
constexpr std::int64_t kEventGap = 44;  // steps closer than this (1 ms at 44.1 kHz) are one event
constexpr double kIsolated = 0.5;       // clicks: fewer events than this per input period

}  // namespace

float peakOf(float* const* channels, int count, int frames) {
    float peak = 0.0f;
    for (int c = 0; c < count; ++c)
        for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(channels[c][i]));
    return peak;
}

float smoothTones(std::int64_t frame, double rate, float amplitude) {
    const double t = static_cast<double>(frame);
    const double fade = t >= kFadeFrames ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * t / kFadeFrames);
    double sum = 0.0;
    for (std::size_t k = 0; k < std::size(kTones); ++k)
        sum += std::sin(2.0 * std::numbers::pi * kTones[k] / rate * t + kPhases[k]);
    return static_cast<float>(amplitude * fade * sum / static_cast<double>(std::size(kTones)));
}

double smoothTonesTop(double rate) { return kTones[std::size(kTones) - 1] / rate; }

bool ClickFinding::clicks() const { return events > 0 && events < kIsolated * periods; }

std::string ClickFinding::describe() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "output %d jumps by up to %.1f times the largest step a smooth wave of its level and pitch can "
                  "make, %d time%s in %.0f periods (the first at frame %lld of the measured part)",
                  channel, ratio, events, events == 1 ? "" : "s", periods, static_cast<long long>(firstFrame));
    return text;
}

ClickDetector::ClickDetector(int channels, double cyclesPerSample)
    : cycles(cyclesPerSample), outputs(static_cast<std::size_t>(std::max(channels, 0))) {}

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
        if (!(peak > kAudible) || !std::isfinite(peak)) continue;
        // A wave of peak A whose fastest part has f cycles per sample moves
        // about 2 pi f A per sample at most.
        const double smooth = 2.0 * std::numbers::pi * cycles * static_cast<double>(peak);
        ClickFinding found;
        found.channel = static_cast<int>(c);
        found.periods = static_cast<double>(x.size()) * cycles;
        std::int64_t lastEvent = -kEventGap - 1;
        for (std::size_t i = 1; i < x.size(); ++i) {
            const double ratio = std::fabs(static_cast<double>(x[i]) - static_cast<double>(x[i - 1])) / smooth;
            found.ratio = std::max(found.ratio, ratio);
            if (ratio <= ClickDetector::kThreshold) continue;
            const auto at = static_cast<std::int64_t>(i);
            if (at - lastEvent > kEventGap) {
                if (found.events++ == 0) found.firstFrame = at;
            }
            lastEvent = at;
        }
        const bool better = found.clicks() ? !worst.clicks() || found.ratio > worst.ratio
                                           : !worst.clicks() && found.ratio > worst.ratio;
        if (better) worst = found;
    }
    return worst;
}
