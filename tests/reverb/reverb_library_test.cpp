// MarvexVerb.so loaded and driven the way a host does, through its entry
// function and AEffect record only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace {

std::unique_ptr<PluginLibrary> openLibrary() {
    std::string error;
    auto library = PluginLibrary::open(PLUGIN_PATH, error);
    EXPECT_TRUE(library) << error;
    return library;
}

std::unique_ptr<PluginInstance> instantiate(const PluginLibrary& library) {
    std::string error;
    auto instance = PluginInstance::create(library, error);
    EXPECT_TRUE(instance) << error;
    return instance;
}

struct DecayFigures {
    double fallSeconds;    // from the loudest 50 ms window of the tail to the first one 60 dB below it
    double fittedSeconds;  // 60 dB extrapolated from the -5 to -35 dB stretch
};

// Renders 10 seconds of a 10 ms noise burst through a program and measures how
// long the tail takes to fall by 60 dB.
DecayFigures measureDecay(const PluginLibrary& library, float rate, int program) {
    auto plugin = instantiate(library);
    constexpr int kBlock = 512;
    plugin->start(rate, kBlock);
    plugin->setProgram(program);

    // At 44.1 kHz this gives 441000 frames in all, a 441-frame burst and 2205-frame windows; at 96
    // kHz it gives 960000, 960 and 4800. At both rates the run spans exactly 200 windows.
    const auto total = static_cast<std::size_t>(rate * 10.0f);
    const auto burst = static_cast<std::size_t>(rate * 0.01f);
    const auto window = static_cast<std::size_t>(rate * 0.05f);
    // The extra slot holds a trailing partial window. With the rates used here, total is an exact
    // multiple of window, so that slot gets no samples and pop_back drops it.
    std::vector<double> energy(total / window + 1, 0.0);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    std::uint32_t seed = 12345;
    // Blocks of 512 frames, with a shorter final block; at 44.1 kHz the last one is 441000 -
    // 861*512 = 168 frames.
    for (std::size_t start = 0; start < total; start += kBlock) {
        const std::size_t n = std::min<std::size_t>(kBlock, total - start);
        for (std::size_t i = 0; i < n; ++i) {
            float l = 0.0f, r = 0.0f;
            // Only the first burst frames carry noise and the rest of the input is silence. Left
            // and right take consecutive draws from one seeded sequence, so every run feeds
            // identical input.
            if (start + i < burst) {
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits of the state divided by 2^24 give a value in [0, 1), and
                // shifting by 0.5 centres it in [-0.5, 0.5).
                l = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
                seed = seed * 1664525u + 1013904223u;
                r = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            }
            inL[i] = l;
            inR[i] = r;
        }
        plugin->processReplacing(in, out, static_cast<int>(n));
        // Each window accumulates the squared left and right output samples, so energy holds the
        // per-window power summed over both channels.
        for (std::size_t i = 0; i < n; ++i)
            energy[(start + i) / window] += double(outL[i]) * outL[i] + double(outR[i]) * outR[i];
    }

    std::vector<double> db;
    // The 1e-300 offset keeps log10 finite for a silent window, which then reads about -3000 dB.
    for (double e : energy) db.push_back(10.0 * std::log10(e + 1e-300));
    db.pop_back();  // the last window may be partial
    // The tail's reference is its loudest window once the burst (and the dry signal) is over.
    const std::size_t firstTailWindow = (burst + window - 1) / window;
    const std::size_t peak = static_cast<std::size_t>(
        std::max_element(db.begin() + static_cast<std::ptrdiff_t>(firstTailWindow), db.end()) - db.begin());
    const double windowSeconds = static_cast<double>(window) / rate;

    DecayFigures figures{-1.0, -1.0};
    // The count runs in whole windows from the peak to the first window at or below peak - 60 dB.
    // fallSeconds stays -1 when no window in the 10 s gets that low.
    for (std::size_t w = peak; w < db.size(); ++w) {
        if (db[w] <= db[peak] - 60.0) {
            figures.fallSeconds = static_cast<double>(w - peak) * windowSeconds;
            break;
        }
    }
    // Least-squares slope of the level over the -5 to -35 dB stretch.
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    // Windows louder than -5 dB are skipped and the loop ends at the first window below -35 dB, so
    // only the first stretch down to -35 dB enters the fit.
    for (std::size_t w = peak; w < db.size(); ++w) {
        const double rel = db[w] - db[peak];
        if (rel > -5.0) continue;
        if (rel < -35.0) break;
        // Time is taken from the absolute window index; an offset in t leaves the fitted slope
        // unchanged.
        const double t = static_cast<double>(w) * windowSeconds;
        sx += t, sy += rel, sxx += t * t, sxy += t * rel, n += 1;
    }
    if (n >= 2) {
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);  // dB per second
        // For example, a slope of -7.5 dB per second gives 60 / 7.5 = 8 s. A flat or rising slope,
        // or fewer than two points, leaves fittedSeconds at -1.
        if (slope < 0) figures.fittedSeconds = -60.0 / slope;
    }
    return figures;
}

}  // namespace

TEST(ReverbLibrary, IdentityProgramsAndParameters) {
    auto library = openLibrary();
    ASSERT_TRUE(library);
    auto plugin = instantiate(*library);
    ASSERT_TRUE(plugin);
    const AEffect* e = plugin->effect();
    EXPECT_EQ(plugin->effectName(), "MarvexVerb");
    EXPECT_EQ(plugin->productString(), "MarvexVerb");
    EXPECT_EQ(plugin->vendorString(), "Brenmoor");
    EXPECT_EQ(uniqueIdText(e->uniqueID), "REVa");
    EXPECT_EQ(plugin->numPrograms(), 16);
    EXPECT_EQ(plugin->numParams(), 12);
    EXPECT_EQ(plugin->numInputs(), 2);
    EXPECT_EQ(plugin->numOutputs(), 2);
    // Exact equality means no flag bits beyond these three may be set.
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(plugin->programNameIndexed(3), "Cathedral - 8s");
    EXPECT_EQ(plugin->programNameIndexed(15), "Small Room");
    // A fresh instance reports this as its current program name.
    EXPECT_EQ(plugin->programName(), "Hall Voice");
    const char* names[] = {"Spare", "PreDelay", "Size", "Damping", "Width", "Mix",
                           "High",  "Meter L",  "Meter R", "Low",  "Balance", "Mono"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(plugin->paramName(i), names[i]);
    plugin->setParameter(1, 0.32f);
    EXPECT_EQ(plugin->paramDisplay(1), "159");
    plugin->setParameter(1, 7.0f);  // clamped by the record entry
    EXPECT_EQ(plugin->paramDisplay(1), "500");
}

// Each measurement uses its own instance. The 96 kHz run checks that both decay figures stay
// within 5% of the 44.1 kHz ones, and the small room must fall in under half the cathedral time.
TEST(ReverbLibrary, CathedralTailFallsSixtyDecibelsInAboutEightSeconds) {
    auto library = openLibrary();
    ASSERT_TRUE(library);
    const DecayFigures at44 = measureDecay(*library, 44100.0f, 3);
    const DecayFigures at96 = measureDecay(*library, 96000.0f, 3);
    const DecayFigures small = measureDecay(*library, 44100.0f, 15);
    std::printf("[ decay    ] Cathedral - 8s at 44.1 kHz: -60 dB after %.2f s (fitted T60 %.2f s)\n",
                at44.fallSeconds, at44.fittedSeconds);
    std::printf("[ decay    ] Cathedral - 8s at 96 kHz:   -60 dB after %.2f s (fitted T60 %.2f s)\n",
                at96.fallSeconds, at96.fittedSeconds);
    std::printf("[ decay    ] Small Room at 44.1 kHz:     -60 dB after %.2f s (fitted T60 %.2f s)\n",
                small.fallSeconds, small.fittedSeconds);

    // A fall that never reached -60 dB leaves -1, which fails this lower bound.
    EXPECT_GT(at44.fallSeconds, 7.0);
    EXPECT_LT(at44.fallSeconds, 10.0);
    EXPECT_NEAR(at96.fallSeconds, at44.fallSeconds, 0.05 * at44.fallSeconds);
    EXPECT_NEAR(at96.fittedSeconds, at44.fittedSeconds, 0.05 * at44.fittedSeconds);
    // The lower bound rejects both the -1 of an unreached fall and a zero-length fall.
    EXPECT_GT(small.fallSeconds, 0.0);
    EXPECT_LT(small.fallSeconds, 0.5 * at44.fallSeconds);
}
