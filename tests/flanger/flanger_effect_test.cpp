// The flanger effect class, and through it the processing loop, readings and
// host texts that the chorus shares.
#include "flanger_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "signal_support.h"

using namespace modulated;
using signal_support::Stereo;

namespace {

Stereo process(ModulatedEffect& fx, Stereo in, bool replacing = true, float initialOutput = 0.0f) {
    Stereo out{std::vector<float>(in.left.size(), initialOutput), std::vector<float>(in.left.size(), initialOutput)};
    float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {out.left.data(), out.right.data()};
    if (replacing) fx.processReplacing(ins, outs, static_cast<VstInt32>(in.left.size()));
    else fx.process(ins, outs, static_cast<VstInt32>(in.left.size()));
    return out;
}

Stereo constant(std::size_t frames, float left, float right) {
    return {std::vector<float>(frames, left), std::vector<float>(frames, right)};
}

std::string text(ModulatedEffect& fx, VstInt32 opcode, VstInt32 index) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    buffer[63] = '\0';
    fx.dispatcher(opcode, index, 0, buffer, 0.0f);
    return buffer;
}

}  // namespace

TEST(FlangerEffect, DepthLimitGoesIntoTheProgramWhileTheParameterKeepsTheSetValue) {
    FlangerEffect fx(nullptr);
    fx.setProgram(2);  // "Xtreme Flanger", depth 1
    EXPECT_EQ(fx.getParameter(kDepth), 1.0f);
    EXPECT_FLOAT_EQ(fx.engine().depth(), 0.96f);
    EXPECT_FLOAT_EQ(fx.programValue(2, kDepth), 0.96f);
    fx.setProgram(0);
    fx.setProgram(2);
    EXPECT_FLOAT_EQ(fx.getParameter(kDepth), 0.96f);
    // The pan limit lives in the engine only.
    fx.setParameter(kPan, 1.0f);
    EXPECT_EQ(fx.programValue(2, kPan), 1.0f);
    EXPECT_FLOAT_EQ(fx.engine().panAmount(), 0.96f);
}

TEST(FlangerEffect, GainScalesTheMixedSignalAndAccumulatingAdds) {
    for (auto [v, g] : {std::pair{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.75f, 6.0f}, {1.0f, 11.0f}}) {
        FlangerEffect fx(nullptr);
        fx.setParameter(kMix, 0.0f);  // dry only: the output is the input times the gain
        fx.setParameter(kGain, v);
        for (float s : process(fx, constant(64, 0.25f, 0.25f)).left) ASSERT_FLOAT_EQ(s, 0.25f * g) << v;
        for (float s : process(fx, constant(64, 0.25f, 0.25f), false, 0.5f).right)
            ASSERT_FLOAT_EQ(s, 0.5f + 0.25f * g) << v;
    }
}

TEST(FlangerEffect, MonoSwitchFeedsBothLinesTheSame) {
    const Stereo in{signal_support::noise(2000, 5), signal_support::noise(2000, 6)};
    FlangerEffect stereo(nullptr), mono(nullptr);
    stereo.setProgram(1);  // pan 0: inactive
    mono.setProgram(1);
    mono.setParameter(kMono, 0.3f);  // any non-zero value
    const Stereo a = process(stereo, in), b = process(mono, in);
    EXPECT_NE(a.left[1000], a.right[1000]);
    for (std::size_t n = 0; n < b.left.size(); ++n) ASSERT_EQ(b.left[n], b.right[n]) << n;
    EXPECT_FLOAT_EQ(b.left[0], 0.5f * (0.5f * in.left[0] + 0.5f * in.right[0]));
}

TEST(FlangerEffect, MetersHoldPeaksAndReadOnAPowerScale) {
    FlangerEffect fx(nullptr);
    EXPECT_EQ(fx.getParameter(kLfoReading), 0.0f);
    EXPECT_EQ(fx.getParameter(kPanReading), 1.0f);
    EXPECT_EQ(fx.getParameter(kMeterLeft), 0.0f);
    EXPECT_EQ(fx.getParameter(7), 0.0f);

    fx.setParameter(kMix, 0.0f);
    Stereo in = constant(100, 0.0f, 0.0f);
    in.left[99] = 0.5f;
    in.right[99] = -0.9f;  // negative samples never raise a peak
    process(fx, in);
    EXPECT_NEAR(fx.getParameter(kMeterLeft), 0.9691f, 1e-4f);
    EXPECT_LT(fx.peak(1), 1e-10f);
    EXPECT_NEAR(fx.meterReading(0.1f), 0.593f, 1e-3f);

    process(fx, constant(44100, 0.0f, 0.0f));
    EXPECT_NEAR(fx.peak(0), 0.05f, 1e-5f);  // a tenth after one second
    EXPECT_GT(fx.getParameter(kLfoReading), 0.0f);
    EXPECT_EQ(fx.getParameter(kPanReading), 0.5f);  // pan inactive reads centre
}

TEST(FlangerEffect, HostTextsShowTrueUnits) {
    FlangerEffect fx(nullptr);
    EXPECT_EQ(text(fx, effGetParamLabel, kMix), "%");
    EXPECT_EQ(text(fx, effGetParamLabel, kGain), "dB");
    EXPECT_EQ(text(fx, effGetParamLabel, kRate), "Hz");
    const struct {
        int index;
        float value;
        const char* shown;
    } cases[] = {{kRate, 0.02f, "0.20"},  {kMix, 0.7f, "69"},     {kFeedback, 0.9f, "89"}, {kGain, 0.5f, "0.0"},
                 {kGain, 0.75f, "15.6"},  {kGain, 0.0f, "-inf"},  {kMono, 0.3f, "on"},    {kMono, 0.0f, "off"}};
    for (const auto& c : cases) {
        fx.setParameter(c.index, c.value);
        EXPECT_EQ(text(fx, effGetParamDisplay, c.index), c.shown) << c.index << " at " << c.value;
    }
    // Not a parameter: the host's buffer is left as it was.
    EXPECT_EQ(text(fx, effGetParamName, 7)[0], '#');
    EXPECT_EQ(text(fx, effGetParamDisplay, 20)[0], '#');
}

TEST(FlangerEffect, FollowsTheHostRate) {
    FlangerEffect fx(nullptr);
    fx.setParameter(kDepth, 0.0f);
    fx.setParameter(kMix, 1.0f);
    fx.dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(fx.engine().centreDelay(), 60);
    EXPECT_FLOAT_EQ(fx.engine().lfoStep(), 0.2f / 48000.0f);
    EXPECT_DOUBLE_EQ(fx.decayPerFrame(), std::pow(10.0, -1.0 / 48000.0));
    EXPECT_FLOAT_EQ(fx.meterReading(0.5f), std::pow(0.5f, 1.0f / (0.5f * 48.0f)));

    Stereo in = constant(200, 0.0f, 0.0f);
    in.left[0] = 1.0f;
    const Stereo out = process(fx, in);
    EXPECT_NEAR(out.left[60], 1.0f, 1e-6f);
    EXPECT_NEAR(out.left[120], 0.5f, 1e-6f);  // feedback 0.5, round the 120-sample ring
}

TEST(FlangerEffect, OutputStaysWithinTheFeedbackLoopsBoundAtEveryRate) {
    // With every tap on written history the interpolation never amplifies, so
    // the wet signal stays within A / (1 - feedback) for inputs within A.
    // "Xtreme Flanger" (mix 0.5, unity gain, no pan) with feedback 0.95 and
    // noise within 0.5: 0.5 x 0.5 + 0.5 x 0.5 / 0.05 = 5.25.
    for (float rate : {8000.0f, 11025.0f, 22050.0f, 44100.0f, 96000.0f, 384000.0f, 768000.0f}) {
        FlangerEffect fx(nullptr);
        fx.dispatcher(effSetSampleRate, 0, 0, nullptr, rate);
        fx.setProgram(2);
        fx.setParameter(kFeedback, 0.95f);
        float loudest = 0.0f;
        for (std::uint32_t block = 0; block < 40; ++block) {
            Stereo in{signal_support::noise(4096, 2 * block + 1), signal_support::noise(4096, 2 * block + 2)};
            for (float& v : in.left) v *= 0.5f;
            for (float& v : in.right) v *= 0.5f;
            const Stereo out = process(fx, in);
            for (std::size_t n = 0; n < out.left.size(); ++n)
                loudest = std::max({loudest, std::fabs(out.left[n]), std::fabs(out.right[n])});
        }
        EXPECT_LT(loudest, 5.25f) << rate;
    }
    // Feedback 1 would sum a DC offset without end; the loop stops just short
    // of it: 0.1 x 0.5 + 0.5 x 0.1 / (1 - 0.99) = 5.05 at the most.
    FlangerEffect fx(nullptr);
    fx.setProgram(2);
    fx.setParameter(kFeedback, 1.0f);
    EXPECT_EQ(fx.getParameter(kFeedback), 1.0f);
    float last = 0.0f;
    for (int block = 0; block < 40; ++block) last = process(fx, constant(4096, 0.1f, 0.1f)).left.back();
    EXPECT_NEAR(last, 5.05f, 1e-3f);
}

TEST(FlangerEffect, NonFiniteInputIsSilence) {
    FlangerEffect fx(nullptr);
    fx.setProgram(2);
    const float inf = std::numeric_limits<float>::infinity();
    Stereo in = constant(3000, std::numeric_limits<float>::quiet_NaN(), inf);
    for (std::size_t n = 0; n < 3000; n += 2) in.left[n] = -inf;
    for (float s : process(fx, in).left) ASSERT_NEAR(s, 0.0f, 1e-15f);
    // An infinity in the host's buffer, accumulated onto, does not stick in the meter.
    process(fx, constant(10, 0.0f, 0.0f), false, inf);
    EXPECT_LT(fx.peak(0), 1e-10f);
}
