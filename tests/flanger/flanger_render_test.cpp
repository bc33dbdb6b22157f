// MarvexFlanger.so loaded the way a host loads it, and what its programs'
// names promise, measured on rendered audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library_render.h"

using namespace signal_support;

namespace {
constexpr int kGentle = 0, kXtreme = 2, kVibrator3 = 7;

Stereo monoSine(double length) {
    const auto x = sine(seconds(length), 1000.0);
    return {x, x};
}
}  // namespace

TEST(FlangerLibrary, ShowsItsIdentityProgramsAndParameters) {
    std::string error;
    auto library = PluginLibrary::open(PLUGIN_PATH, error);
    ASSERT_TRUE(library) << error;
    auto plugin = PluginInstance::create(*library, error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->effectName(), "Marvex Flanger");
    EXPECT_EQ(plugin->vendorString(), "Brenmoor");
    EXPECT_EQ(uniqueIdText(plugin->effect()->uniqueID), "MXfs");
    EXPECT_EQ(plugin->effect()->flags,
              effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanMono | effFlagsNoSoundInStop);

    const char* programs[] = {"Gentle Flanger", "Medium Flanger", "Xtreme Flanger", "Pan Flanger",
                              "Pan Xtreme",     "Vibrator 1",     "Vibrator 2",     "Vibrator 3"};
    ASSERT_EQ(plugin->numPrograms(), 8);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(plugin->programNameIndexed(p), programs[p]);
    EXPECT_EQ(plugin->programNameIndexed(8), "");
    const char* params[] = {"Rate", "Depth", "Feedback", "Mix", "Gain", "Pan", "Mono"};
    const float initial[] = {0.02f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f};
    ASSERT_EQ(plugin->numParams(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(plugin->paramName(i), params[i]);
        EXPECT_EQ(plugin->getParameter(i), initial[i]);
    }
    plugin->setProgram(kXtreme);
    EXPECT_EQ(plugin->programName(), "Xtreme Flanger");
    EXPECT_EQ(plugin->paramDisplay(1), "100");
}

TEST(FlangerRender, XtremeFlangerSweepsADeepCombAcrossTheWholeRange) {
    // The echo's delay, tracked on noise over 1.75 LFO cycles at 0.7 Hz, runs
    // from about 2 to 108 samples; Gentle stays within half the depth around 55.
    const Stereo in{noise(seconds(2.5), 11), noise(seconds(2.5), 12)};
    const auto xtreme = echoLagTrack(in.left, render(PLUGIN_PATH, kXtreme, in).left, 120);
    const auto gentle = echoLagTrack(in.left, render(PLUGIN_PATH, kGentle, in).left, 120);
    ASSERT_FALSE(xtreme.empty());
    EXPECT_LE(*std::min_element(xtreme.begin(), xtreme.end()), 8);
    EXPECT_GE(*std::max_element(xtreme.begin(), xtreme.end()), 100);
    EXPECT_GE(*std::min_element(gentle.begin(), gentle.end()), 25);
    EXPECT_LE(*std::max_element(gentle.begin(), gentle.end()), 90);

    // The notches sweeping over a steady tone pull it more than 20 dB below the
    // comb's peaks, several times per sweep.
    const Stereo out = render(PLUGIN_PATH, kXtreme, monoSine(2.5));
    std::vector<double> rms;
    for (std::size_t start = seconds(0.1); start + 441 <= out.left.size(); start += 441)
        rms.push_back(std::sqrt(energy(out.left, start, 441)));
    const auto [lo, hi] = std::minmax_element(rms.begin(), rms.end());
    EXPECT_GT(20.0 * std::log10(*hi / *lo), 20.0);
    EXPECT_GE(upwardCrossings(rms, std::sqrt(*lo * *hi), 0.0), 6);
}

TEST(FlangerRender, Vibrator3WobblesThePitchFiveTimesASecond) {
    const auto vibrato = pitchTrack(render(PLUGIN_PATH, kVibrator3, monoSine(2.1)));
    const auto gentle = pitchTrack(render(PLUGIN_PATH, kGentle, monoSine(2.1)));
    ASSERT_GT(vibrato.size(), 100u);
    const auto [vMin, vMax] = std::minmax_element(vibrato.begin(), vibrato.end());
    EXPECT_GT(*vMax, 1015.0);  // beyond +-1.5 %: a vibrato
    EXPECT_LT(*vMin, 985.0);
    const int cycles = upwardCrossings(vibrato, 1000.0, 5.0);
    EXPECT_GE(cycles, 9);  // 5 Hz over two seconds
    EXPECT_LE(cycles, 11);
    // The slow 0.2 Hz sweep of Gentle bends the tone by well under 0.5 %.
    const auto [gMin, gMax] = std::minmax_element(gentle.begin(), gentle.end());
    EXPECT_LT(*gMax - *gMin, 5.0);
}
