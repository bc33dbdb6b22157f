#include "modulated_delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "signal_support.h"

namespace {

using Lines = signal_support::Stereo;

// Runs the engine the way the processing loop does: settings latched with
// what the previous run's steps summed into health, then one step per frame.
Lines run(ModulatedDelay& engine, const Lines& in, float& health) {
    Lines out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    engine.latchSettings(health);
    health = 0.0f;
    for (std::size_t n = 0; n < in.left.size(); ++n)
        engine.processSample(in.left[n], in.right[n], out.left[n], out.right[n], health);
    return out;
}

Lines run(ModulatedDelay& engine, const Lines& in) {
    float health = 0.0f;
    return run(engine, in, health);
}

Lines leftImpulse(std::size_t frames) {
    Lines x{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    x.left[0] = 1.0f;
    return x;
}

}  // namespace

TEST(ModulatedDelay, DepthZeroIsAPureCentreDelayInBothModes) {
    for (auto [mode, centre] : {std::pair{ModulationMode::Flanger, 55u}, std::pair{ModulationMode::Chorus, 385u}}) {
        ModulatedDelay engine(mode, 44100);
        engine.setRate(0.5f);  // the LFO runs, but without depth it moves nothing
        engine.setDepth(0.0f);
        engine.setPanAmount(0.0f);
        const Lines in{signal_support::noise(3000, 1), signal_support::noise(3000, 2)};
        const Lines out = run(engine, in);
        for (std::size_t n = 0; n < 3000; ++n) {
            ASSERT_EQ(out.left[n], n < centre ? 0.0f : in.left[n - centre]) << n;
            ASSERT_EQ(out.right[n], n < centre ? 0.0f : in.right[n - centre]) << n;
        }
    }
}

TEST(ModulatedDelay, FlangerFeedbackRepeatsTheEchoEveryCentreDelay) {
    ModulatedDelay engine(ModulationMode::Flanger, 44100);
    engine.setDepth(0.0f);
    engine.setPanAmount(0.0f);
    engine.setFeedback(0.6f);
    const Lines out = run(engine, leftImpulse(400));
    for (std::size_t n = 0; n < 400; ++n) {
        const float want = n % 55 == 0 && n > 0 ? std::pow(0.6f, static_cast<float>(n / 55 - 1)) : 0.0f;
        ASSERT_NEAR(out.left[n], want, 1e-6f) << n;
        ASSERT_NEAR(out.right[n], 0.0f, 1e-6f) << n;
    }
}

TEST(ModulatedDelay, ModesDifferInFeedbackPanLimitAndPanSource) {
    ModulatedDelay flanger(ModulationMode::Flanger, 44100), chorus(ModulationMode::Chorus, 44100);
    flanger.setPanAmount(1.0f);
    chorus.setPanAmount(1.0f);
    flanger.setPanRate(0.7f);
    chorus.setFeedback(0.9f);
    EXPECT_FLOAT_EQ(flanger.panAmount(), 0.96f);
    EXPECT_EQ(chorus.panAmount(), 1.0f);
    EXPECT_EQ(flanger.panRate(), 0.0f);
    EXPECT_EQ(chorus.feedback(), 0.0f);
}

TEST(PanLaw, CentrePassesAndTheEndsCrossFeedWholly) {
    const struct {
        float p, left, right;
    } cases[] = {{0.5f, 0.8f, -0.3f}, {1.0f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.0f}, {0.75f, 0.4f, 0.1f}, {0.25f, 0.65f, -0.15f}};
    for (const auto& c : cases) {
        float l = 0.0f, r = 0.0f;
        applyPanLaw(c.p, 0.8f, -0.3f, l, r);
        EXPECT_FLOAT_EQ(l, c.left) << c.p;
        EXPECT_FLOAT_EQ(r, c.right) << c.p;
    }
}

TEST(ModulatedDelay, DelaysAndOscillatorsFollowTheSampleRate) {
    const struct {
        ModulationMode mode;
        std::int32_t rate, centre, ring;
    } cases[] = {{ModulationMode::Flanger, 44100, 55, 110}, {ModulationMode::Flanger, 48000, 60, 120},
                 {ModulationMode::Chorus, 44100, 385, 771}, {ModulationMode::Chorus, 48000, 419, 839}};
    for (const auto& c : cases) {
        ModulatedDelay engine(c.mode, c.rate);
        EXPECT_EQ(engine.centreDelay(), c.centre) << c.rate;
        EXPECT_EQ(engine.ringLength(), c.ring) << c.rate;
        engine.setRate(0.5f);
        EXPECT_FLOAT_EQ(engine.lfoStep(), 5.0f / static_cast<float>(c.rate));
    }

    // The pan oscillator keeps its frequency in Hz: rate 0.5 is 4.41 cycles
    // per second at either rate, so its fourth cycle starts at the same time.
    for (std::int32_t rate : {44100, 48000}) {
        ModulatedDelay engine(ModulationMode::Chorus, rate);
        engine.setPanRate(0.5f);
        engine.setPanAmount(1.0f);
        engine.latchSettings();
        int cycles = 0, n = 0;
        for (float previous = 0.5f, l, r, health = 0.0f; cycles < 4; ++n) {
            engine.processSample(0.0f, 0.0f, l, r, health);
            cycles += previous < 0.5f && engine.getPanDisplay() >= 0.5f;
            previous = engine.getPanDisplay();
        }
        EXPECT_NEAR(static_cast<double>(n) / rate, 4.0 / 4.41, 1e-3) << rate;
    }
}

TEST(ModulatedDelay, FullDepthKeepsEveryTapOnWrittenHistory) {
    // A smooth input comes out smooth. A tap on the slot about to be written,
    // or past the oldest sample, would mix the newest samples with ones a ring
    // old: a jump many times the input's largest step. A smooth read moves by
    // at most as many input steps as the delay moves in one sample, plus a
    // quarter for the interpolation's overshoot; the LFO reads its table
    // without interpolating, so the delay moves in steps of up to
    // swing x 2 pi / 8192 samples.
    for (ModulationMode mode : {ModulationMode::Flanger, ModulationMode::Chorus}) {
        for (std::int32_t rate : {8000, 11025, 22050, 44100, 384000}) {
            ModulatedDelay engine(mode, rate);
            engine.setRate(0.1f);  // 1 Hz
            engine.setDepth(1.0f);
            engine.setPanAmount(0.0f);
            const std::size_t frames = static_cast<std::size_t>(rate) * 6 / 5;  // past the trough at 0.75 s
            Lines in{std::vector<float>(frames), std::vector<float>(frames)};
            for (std::size_t n = 0; n < frames; ++n)
                in.left[n] = in.right[n] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 25.0 * static_cast<double>(n) / rate));
            const Lines out = run(engine, in);
            float inStep = 0.0f, outStep = 0.0f;
            for (std::size_t n = 1; n < frames; ++n) {
                inStep = std::max(inStep, std::fabs(in.left[n] - in.left[n - 1]));
                outStep = std::max(outStep, std::fabs(out.left[n] - out.left[n - 1]));
            }
            const float swing = static_cast<float>(engine.ringLength() - engine.centreDelay());
            const float delayStep = swing * ModulatedDelay::kTwoPi / ModulatedDelay::kSineTableSize;
            EXPECT_LT(outStep, 1.25f * (1.0f + delayStep) * inStep)
                << (mode == ModulationMode::Chorus ? "chorus " : "flanger ") << rate;
        }
    }
    // Where the lengths allow, the sweep is not narrowed: the flanger keeps
    // the 0.96 its plug-in passes at 44.1 kHz, the chorus nearly all of it.
    EXPECT_GT(ModulatedDelay(ModulationMode::Flanger, 44100).deepestSweep(), 0.96f);
    EXPECT_NEAR(ModulatedDelay(ModulationMode::Chorus, 44100).deepestSweep(), 383.0f / 386.0f, 1e-6f);
    EXPECT_NEAR(ModulatedDelay(ModulationMode::Flanger, 22050).deepestSweep(), 25.0f / 28.0f, 1e-6f);
}

TEST(ModulatedDelay, StateThatTurnsNonFiniteIsClearedAtTheNextBlock) {
    // The processing loop never feeds it NaN; here it does, to stand for any
    // way the feedback loop could go bad.
    ModulatedDelay engine(ModulationMode::Flanger, 44100);
    engine.setDepth(0.5f);
    engine.setFeedback(0.9f);
    Lines in = leftImpulse(2000);
    in.left[10] = std::numeric_limits<float>::quiet_NaN();
    float health = 0.0f;
    const Lines poisoned = run(engine, in, health);
    ASSERT_FALSE(std::isfinite(poisoned.left.back()));
    const Lines out = run(engine, {signal_support::noise(4000, 1), signal_support::noise(4000, 2)}, health);
    for (std::size_t n = 0; n < out.left.size(); ++n)
        ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << n;
}

TEST(ModulatedDelay, FullSweepAndRateChangesStayInsideTheLines) {
    ModulatedDelay engine(ModulationMode::Chorus, 384000);
    engine.setDepth(1.0f);  // from about -1 to ringLength samples
    engine.setRate(1.0f);
    engine.setPanRate(1.0f);
    engine.setPanAmount(1.0f);
    Lines out = run(engine, {signal_support::noise(20000, 3), signal_support::noise(20000, 4)});
    for (float v : out.left) ASSERT_LT(std::fabs(v), 4.0f);

    // Down to the lowest rate: the long line of the old rate is cleared and the
    // write position restarts inside the new, short ring.
    engine.setSampleRate(8000);
    engine.setDepth(0.0f);
    engine.setPanRate(0.0f);
    EXPECT_EQ(engine.centreDelay(), 69);  // 0.35f is a little under 0.35
    out = run(engine, leftImpulse(300));
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        ASSERT_NEAR(out.left[n], n == 69 ? 1.0f : 0.0f, 1e-6f) << n;
        ASSERT_NEAR(out.right[n], 0.0f, 1e-6f) << n;
    }
}
