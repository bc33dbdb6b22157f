// The chorus: where it departs from the flanger, its library as a host loads
// it, and what its programs' names promise, measured on rendered audio.
#include "chorus_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library_render.h"

using namespace modulated;
using namespace signal_support;

namespace {

constexpr int kGentle = 0, kXtreme = 2, kPanChorus = 3, kVibrator3 = 7;

// Per window from 0.1 s on: the right output's share of the energy, or the
// left-to-right balance in dB.
std::vector<double> rightShare(const Stereo& out, std::size_t window, bool inDecibels) {
    std::vector<double> share;
    for (std::size_t start = seconds(0.1); start + window <= out.left.size(); start += window) {
        const double l = energy(out.left, start, window), r = energy(out.right, start, window);
        share.push_back(inDecibels ? 10.0 * std::log10(l / r) : r / (l + r));
    }
    return share;
}

}  // namespace

TEST(ChorusEffect, HasNoDepthLimitAndNoFeedback) {
    ChorusEffect fx(nullptr);
    EXPECT_EQ(fx.engine().centreDelay(), 385);
    EXPECT_EQ(fx.engine().panAmount(), 1.0f);  // kept unlimited, ready for a pan rate
    fx.setProgram(kXtreme);
    fx.setProgram(kGentle);
    fx.setProgram(kXtreme);
    EXPECT_EQ(fx.getParameter(kDepth), 1.0f);
    EXPECT_EQ(fx.engine().depth(), 1.0f);

    // An impulse returns once, whatever parameter 2 holds.
    fx.setParameter(kDepth, 0.0f);
    fx.setParameter(kPanRate, 1.0f);
    fx.setParameter(kPan, 0.0f);  // the pan LFO runs, but swings nothing
    fx.setParameter(kMix, 1.0f);
    Stereo in{std::vector<float>(4000, 0.0f), std::vector<float>(4000, 0.0f)}, out = in;
    in.left[0] = 1.0f;
    float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {out.left.data(), out.right.data()};
    fx.processReplacing(ins, outs, 4000);
    for (std::size_t n = 0; n < 4000; ++n) {
        ASSERT_NEAR(out.left[n], n == 385 ? 1.0f : 0.0f, 1e-6f) << n;
        ASSERT_NEAR(out.right[n], 0.0f, 1e-6f) << n;
    }
    EXPECT_EQ(fx.getParameter(kPanReading), 0.5f);
}

TEST(ChorusLibrary, ShowsItsIdentityProgramsAndParameters) {
    std::string error;
    auto library = PluginLibrary::open(PLUGIN_PATH, error);
    ASSERT_TRUE(library) << error;
    auto plugin = PluginInstance::create(*library, error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->effectName(), "Marvex Chorus");
    EXPECT_EQ(plugin->productString(), "Marvex Chorus");
    EXPECT_EQ(uniqueIdText(plugin->effect()->uniqueID), "MXcs");
    EXPECT_EQ(plugin->effect()->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanMono);

    const char* programs[] = {"Gentle Chorus", "Medium Chorus", "Xtreme Chorus", "Pan Chorus",
                              "Pan Xtreme",    "Vibrator 1",    "Vibrator 2",    "Vibrator 3"};
    ASSERT_EQ(plugin->numPrograms(), 8);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(plugin->programNameIndexed(p), programs[p]);
    const char* params[] = {"Rate", "Depth", "PanRate", "Mix", "Gain", "Pan", "Mono"};
    const float initial[] = {0.02f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f};
    ASSERT_EQ(plugin->numParams(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(plugin->paramName(i), params[i]);
        EXPECT_EQ(plugin->getParameter(i), initial[i]);
    }
    plugin->setProgram(kPanChorus);
    EXPECT_EQ(plugin->paramDisplay(2), "0.18");  // Hz
    EXPECT_EQ(plugin->paramLabel(2), "Hz");
}

TEST(ChorusRender, PanChorusMovesEnergyBetweenTheChannels) {
    const auto x = noise(seconds(12.0), 21);  // two pan cycles at 0.18 Hz
    const Stereo in{x, x};                     // a centred source: any imbalance is the chorus's
    const auto panning = rightShare(render(PLUGIN_PATH, kPanChorus, in), 4410, true);
    const auto gentle = rightShare(render(PLUGIN_PATH, kGentle, in), 4410, true);
    // Half swing, pan position 0.25 to 0.75: about 4 dB each way with the dry half of the mix.
    EXPECT_GT(*std::max_element(panning.begin(), panning.end()), 3.0);
    EXPECT_LT(*std::min_element(panning.begin(), panning.end()), -3.0);
    EXPECT_EQ(upwardCrossings(panning, 0.0, 1.0), 2);
    // Without a pan rate the source stays where it was.
    for (double db : gentle) ASSERT_LT(std::fabs(db), 0.01);
}

TEST(ChorusRender, Vibrator3SwingsALeftSignalWhollyAcrossAndBendsThePitch) {
    // 4.41 Hz full swing: a left-only input moves wholly between the outputs.
    const std::size_t frames = seconds(2.1);
    const auto share = rightShare(render(PLUGIN_PATH, kVibrator3, {noise(frames, 31), std::vector<float>(frames)}),
                                  441, false);
    EXPECT_LT(*std::min_element(share.begin(), share.end()), 0.01);
    EXPECT_GT(*std::max_element(share.begin(), share.end()), 0.99);
    const int swings = upwardCrossings(share, 0.5, 0.2);
    EXPECT_GE(swings, 8);  // over two seconds
    EXPECT_LE(swings, 9);

    // Fully wet, the 0.3 Hz sweep over half the 17.5 ms line bends a tone by
    // about +-0.8 %, highest half a sweep after the start.
    const auto x = sine(seconds(4.0), 1000.0);
    const auto pitch = pitchTrack(render(PLUGIN_PATH, kVibrator3, {x, x}));
    ASSERT_GT(pitch.size(), 500u);
    const auto [lo, hi] = std::minmax_element(pitch.begin(), pitch.end());
    EXPECT_GT(*hi, 1006.0);
    EXPECT_LT(*lo, 994.0);
    EXPECT_NEAR(0.1 + static_cast<double>(hi - pitch.begin()) * 0.004, 1.0 / 0.6, 0.15);
}
