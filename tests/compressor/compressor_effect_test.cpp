/*
 * Tests CompressorEffect one block at a time through Rig, which owns the output buffers and runs
 * blocks in replacing or adding mode. The checks compare mappings and coefficients with fixed
 * numbers, the guard offset on silence and the settled gain of the power law. They also time
 * attack, release and meter fall at two sample rates, and cover the shared ratio pair, the mono
 * fold, adding mode, the input meters' shaping and non-finite input. Each test builds fresh Rigs,
 * so state carries over only within one test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "compressor_effect.h"
#include "compressor_parameters.h"

using namespace compressor;
using Fx = CompressorEffect;

namespace {

// These tests see this offset added twice per sample: silence at make-up 11 comes out as 2 *
// kGuard * 11, and the follower settles at 2e-20.
constexpr float kGuard = 1e-20f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Holds an effect created with a null host callback and the output buffers that the runs write
// into.
struct Rig {
    Fx fx{nullptr};
    std::vector<float> outL, outR;

    // Replacing unless told otherwise; the adding mode keeps what outL/outR hold.
    void run(std::vector<float> l, std::vector<float> r, bool replacing = true) {
        // A replacing run sizes the outputs to the input length and zeroes them. An adding run
        // leaves them as they are, so the caller must fill them first, to at least that length, as
        // the adding test does.
        if (replacing) outL.assign(l.size(), 0.0f), outR.assign(r.size(), 0.0f);
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        fx.processBlock(ins, outs, static_cast<VstInt32>(l.size()), replacing);
    }
    // Holds both channels at fixed values for the given number of frames, in replacing mode.
    void constant(float l, float r, std::size_t frames) { run(std::vector<float>(frames, l), std::vector<float>(frames, r)); }
    const CompressorEngine& engine() const { return fx.engine(); }
    // Reads a parameter's display text into a zeroed 64-character buffer.
    std::string display(int index) {
        char text[64] = {};
        fx.getParamDisplay(index, text);
        return text;
    }
};

}  // namespace

// There is no setSampleRate call, so the expected values are the ones at 44100 Hz, the rate the
// test name gives.
TEST(Compressor, CoefficientsAndMappingsAt44100) {
    Rig rig;
    const std::tuple<int, float, double> times[] = {
        {kAttack, 0.0f, 0.73105}, {kAttack, 1.0f, 0.99969}, {kRelease, 0.0f, 0.96916}, {kRelease, 1.0f, 0.99997}};
    for (auto [index, v, coef] : times) {
        rig.fx.setParameter(index, v);
        EXPECT_NEAR(index == kAttack ? rig.engine().attackCoefficient() : rig.engine().releaseCoefficient(), coef, 1e-5);
    }
    // This is a fall by a factor of 10 per second: 0.1 to the power 1/44100 is about 0.9999478.
    EXPECT_NEAR(rig.fx.decayPerFrame(), 0.9999478, 1e-7);
    for (auto [p, t] : {std::pair{0.0f, 0.05f}, {0.5f, 0.1f}, {0.8f, 0.25f}, {0.95f, 1.0f}}) {
        rig.fx.setParameter(kThreshold, p);
        EXPECT_NEAR(rig.engine().thresholdLevel(), t, 1e-5f) << p;
    }
    // The top of the threshold range maps to infinity, so no level is ever above it.
    rig.fx.setParameter(kThreshold, 1.0f);
    EXPECT_EQ(rig.engine().thresholdLevel(), kInf);
    // Make-up gain is unity at 0.5 and reaches 11 at the top.
    for (auto [v, g] : {std::pair{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {1.0f, 11.0f}}) {
        rig.fx.setParameter(kMasterLevel, v);
        EXPECT_FLOAT_EQ(rig.engine().makeUpGain(), g) << v;
    }
}

TEST(Compressor, SilenceGivesGuardTimesMasterAndUnityGain) {
    Rig rig;
    rig.fx.setParameter(kMasterLevel, 1.0f);
    rig.constant(0.0f, 0.0f, 4096);
    for (std::size_t i = 0; i < rig.outL.size(); ++i) {
        ASSERT_EQ(rig.outL[i], 2.0f * kGuard * 11.0f) << i;
        ASSERT_EQ(rig.outR[i], 2.0f * kGuard * 11.0f) << i;
    }
    // The follower settles at two guards, 2e-20. The input meter holds one guard, which the shaped
    // reading shows as 0.
    EXPECT_NEAR(rig.engine().envelopeLeft, 2e-20, 1e-24);
    EXPECT_NEAR(rig.fx.getParameter(kGainRightReading), 1.0f, 1e-4f);
    EXPECT_NEAR(rig.fx.meter(Fx::kInputLeft), 1e-20f, 1e-21f);
    EXPECT_EQ(rig.fx.getParameter(kInputLeftReading), 0.0f);
}

TEST(Compressor, NoReductionAtThresholdOneOrRatioOne) {
    Rig open;
    open.fx.setParameter(kThreshold, 1.0f);
    // With the threshold at infinity even the strongest ratio leaves the signal alone. Adding the
    // guards to 0.9f leaves it unchanged in float, so the output equals 0.9f * gain.
    open.fx.setParameter(kRatioLeft, 0.0f);  // strongest ratio: still nothing
    open.fx.setParameter(kMasterLevel, 0.6f);
    open.constant(0.9f, -0.95f, 8192);
    const float gain = open.engine().makeUpGain();
    EXPECT_EQ(open.outL.back(), (0.9f + kGuard + kGuard) * gain);
    EXPECT_EQ(open.outR.back(), (-0.95f + kGuard + kGuard) * gain);

    Rig flat;
    // The lowest threshold with a ratio of 1.0, which displays as 1.00, passes the signal through
    // exactly at the fresh program's unity make-up.
    flat.fx.setParameter(kThreshold, 0.0f);
    flat.fx.setParameter(kRatioRight, 1.0f);
    flat.constant(0.9f, 0.5f, 8192);
    EXPECT_EQ(flat.outL.back(), 0.9f);
    EXPECT_EQ(flat.outR.back(), 0.5f);
}

TEST(Compressor, StepFromMinus40ToMinus6DbSettlesOnThePowerLaw) {
    Rig rig;  // factory program: threshold 0.25, x = 0.3, unity make-up
    const float quiet = 0.01f, loud = std::pow(10.0f, -6.0f / 20.0f);
    // Runs of 50 samples alternate between +1 and -1, so |x| is constant and the follower sees a
    // steady level.
    std::vector<float> square;  // the follower sees a steady |x|
    for (int i = 0; i < 22050; ++i) square.push_back((i / 50) % 2 ? -1.0f : 1.0f);
    auto scaled = [&](float a) { std::vector<float> v(square); for (float& s : v) s *= a; return v; };
    // 22050 frames, half a second at 44100, give the 50 ms attack time to settle; the right
    // channel gets the negated signal.
    rig.run(scaled(quiet), scaled(-quiet));
    EXPECT_FLOAT_EQ(std::fabs(rig.outL.back()), quiet);
    rig.run(scaled(loud), scaled(-loud));
    // loud is about 0.501 and its square root about 0.708. Divided by 0.25 that gives 2.83, and
    // 2.83 to the power -1.05 is about 0.335, near -9.5 dB. By the same formula sqrt(0.01) = 0.1
    // stays under 0.25, which is why the quiet step passes unchanged.
    const double predicted = std::pow(std::sqrt(static_cast<double>(loud)) / 0.25, -3.5 * 0.3);
    EXPECT_NEAR(std::fabs(rig.outL.back()) / loud, predicted, 1e-4);
    EXPECT_NEAR(std::fabs(rig.outR.back()) / loud, predicted, 1e-4);
    std::printf("  -6 dB step: gain %.4f (%.2f dB)\n", predicted, 20.0 * std::log10(predicted));
}

class CompressorAtRate : public ::testing::TestWithParam<float> {};

TEST_P(CompressorAtRate, AttackReleaseAndMeterFallFollowTheRate) {
    const float rate = GetParam();
    Rig rig;
    rig.fx.setSampleRate(rate);
    // Feeds one frame at a time until the left follower satisfies done, gives up after a million
    // frames, and returns the count.
    auto framesUntil = [&](float input, auto done) {
        int n = 0;
        for (; !done(rig.engine().envelopeLeft) && n < 1000000; ++n) rig.constant(input, 0.0f, 1);
        return n;
    };
    // Factory attack 50 ms closes 99.9 % of a step to 1 ...
    EXPECT_NEAR(framesUntil(1.0f, [](double e) { return e >= 0.999; }), rate * 0.05f, 1.0f);
    // ... and, once settled, release 1000 ms closes 99.9 % of the fall.
    rig.fx.setParameter(kAttack, 0.0f);
    // A zero attack and 4096 frames at 1 settle the follower before the release is timed.
    rig.constant(1.0f, 0.0f, 4096);
    // The follower never falls below the 2e-20 of two guards, so the target is raised by that
    // amount.
    EXPECT_NEAR(framesUntil(0.0f, [](double e) { return e <= 0.001 + 2e-20; }), rate * 1.0f, 1.0f);
    // The meters fall by a factor 10 per second.
    rig.constant(1.0f, 0.0f, 1);
    rig.constant(0.0f, 0.0f, static_cast<std::size_t>(rate));
    EXPECT_NEAR(rig.fx.meter(Fx::kInputLeft), 0.1f, 1e-4f);
    EXPECT_EQ(rig.display(kAttack), "00");
}

INSTANTIATE_TEST_SUITE_P(Rates, CompressorAtRate, ::testing::Values(44100.0f, 96000.0f));

TEST(Compressor, RatioPairDrivesBothChannelsAndRecallAppliesSlotFourLast) {
    Rig rig;
    // The last ratio set drives both channels and is what the left index reads back, while the
    // program keeps each index's own value.
    rig.fx.setParameter(kRatioLeft, 0.3f);
    rig.fx.setParameter(kRatioRight, 0.6f);
    EXPECT_FLOAT_EQ(rig.engine().ratioAmountLeft(), 0.4f);
    EXPECT_FLOAT_EQ(rig.engine().ratioAmountRight(), 0.4f);
    EXPECT_FLOAT_EQ(rig.fx.getParameter(kRatioLeft), 0.6f);
    EXPECT_FLOAT_EQ(rig.fx.programValue(0, kRatioLeft), 0.3f);
    EXPECT_FLOAT_EQ(rig.fx.programValue(0, kRatioRight), 0.6f);
    // The other order: live is 0.3, but a recall ends with slot 4.
    rig.fx.setProgram(2);
    rig.fx.setParameter(kRatioRight, 0.6f);
    rig.fx.setParameter(kRatioLeft, 0.3f);
    rig.fx.setProgram(2);
    EXPECT_FLOAT_EQ(rig.engine().ratioAmountLeft(), 0.4f);
    rig.fx.setProgram(5);
    EXPECT_FLOAT_EQ(rig.engine().ratioAmountRight(), 0.3f);
}

TEST(Compressor, ReadOnlyAndUnknownIndexes) {
    Rig rig;
    // Read-only and unknown indexes read back fixed values: 8 and 18 read 0, 16 reads 1, and the
    // release reading holds 10.
    EXPECT_EQ(rig.fx.getParameter(8), 0.0f);
    EXPECT_EQ(rig.fx.getParameter(16), 1.0f);
    EXPECT_EQ(rig.fx.getParameter(18), 0.0f);
    EXPECT_FLOAT_EQ(rig.fx.getParameter(kReleaseReading), 10.0f);
    // A write to index 12 leaves it reading 0, and the NaN leaves the factory threshold of 0.8 in
    // place.
    rig.fx.setParameter(12, 0.7f);
    rig.fx.setParameter(kThreshold, kNaN);  // an in-process caller's NaN is ignored
    EXPECT_EQ(rig.fx.getParameter(12), 0.0f);
    EXPECT_FLOAT_EQ(rig.fx.getParameter(kThreshold), 0.8f);
}

TEST(Compressor, MonoFoldsBothInputs) {
    Rig rig, reference;
    // A value of 0.3 already turns the fold on. The result must match, bit for bit, a plain run
    // fed 0.5 * r + 0.5 * l on both channels.
    rig.fx.setParameter(kMono, 0.3f);
    std::vector<float> l, r, folded;
    for (int i = 0; i < 8192; ++i) {
        l.push_back(0.9f * std::sin(0.05f * static_cast<float>(i)));
        r.push_back(0.2f);
        folded.push_back(0.5f * r.back() + 0.5f * l.back());
    }
    rig.run(l, r);
    reference.run(folded, folded);
    EXPECT_EQ(rig.outL, rig.outR);
    EXPECT_EQ(rig.outL, reference.outL);
}

TEST(Compressor, AddingModeAddsAndOutputMetersSeeTheSum) {
    Rig rig;
    // With the threshold at infinity the gain stays at unity, so each output is the old buffer
    // plus the input: 0.5 + 0.25 and -0.25 + 0.25.
    rig.fx.setParameter(kThreshold, 1.0f);
    rig.outL.assign(64, 0.5f);
    rig.outR.assign(64, -0.25f);
    rig.run(std::vector<float>(64, 0.25f), std::vector<float>(64, 0.25f), false);
    EXPECT_FLOAT_EQ(rig.outL[10], 0.75f);
    EXPECT_FLOAT_EQ(rig.outR[10], 0.0f);
    // The output meters measure the summed buffer, not only the effect's own contribution.
    EXPECT_GT(rig.fx.meter(Fx::kOutputLeft), 0.74f);
    EXPECT_LT(rig.fx.meter(Fx::kOutputRight), 1e-5f);
    // A non-finite value left in the host's buffer does not stick in the meter.
    rig.outL.assign(64, kInf);
    rig.run(std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f), false);
    EXPECT_TRUE(std::isfinite(rig.fx.meter(Fx::kOutputLeft)));
}

TEST(Compressor, InputMetersIgnoreNegativeSamplesAndReadShaped) {
    Rig rig;
    // Negative samples never raise the input meters, yet the follower still detects them and the
    // gain drops below 1.
    rig.constant(-0.8f, -0.1f, 4096);
    EXPECT_EQ(rig.fx.meter(Fx::kInputLeft), 0.0f);
    EXPECT_EQ(rig.fx.meter(Fx::kInputRight), 0.0f);
    EXPECT_LT(rig.fx.meter(Fx::kGainLeft), 1.0f);  // still detected and compressed
    // One frame at 0.5 gives a shaped reading of about 0.969.
    rig.constant(0.5f, 0.5f, 1);
    EXPECT_NEAR(rig.fx.getParameter(kInputLeftReading), 0.969f, 1e-3f);
    rig.constant(-0.9f, -0.9f, 1000);
    // 1000 negative frames add no peak, so the meter only decays: 0.5 times 0.9999478 to the
    // 1000th power, about 0.475.
    EXPECT_NEAR(rig.fx.meter(Fx::kInputLeft), 0.5 * std::pow(rig.fx.decayPerFrame(), 1000), 1e-6);
    // On the shaped scale, full scale reads 1, 0.1 reads about 0.593 and 0.01 next to nothing.
    for (auto [level, reading] : {std::pair{1.0f, 1.0f}, {0.1f, 0.593f}, {0.01f, 0.00003f}}) {
        Rig fresh;
        fresh.constant(level, 0.0f, 1);
        EXPECT_NEAR(fresh.fx.getParameter(kInputLeftReading), reading, 1e-3f) << level;
    }
}

TEST(Compressor, EmptyBlocksChangeNothingAndBadSamplesAreSilence) {
    Rig rig;
    rig.constant(0.7f, 0.7f, 256);
    const double env = rig.engine().envelopeLeft;
    const float peak = rig.fx.meter(Fx::kOutputLeft);
    // An empty block must leave the follower and the meters as they were.
    rig.run({}, {});
    EXPECT_EQ(rig.engine().envelopeLeft, env);
    EXPECT_EQ(rig.fx.meter(Fx::kOutputLeft), peak);
    // NaN, +Inf and -Inf each appear once per channel, and the outputs and followers must stay
    // finite.
    rig.run({kNaN, kInf, -kInf, 0.5f}, {kInf, kNaN, 0.5f, -kInf});
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(rig.outL[i] + rig.outR[i]));
    EXPECT_TRUE(std::isfinite(rig.engine().envelopeLeft + rig.engine().envelopeRight));
}

TEST(Compressor, AFollowerThatTurnedNonFiniteStartsAgainFromSilence) {
    // No input or setting leads there; this stands for anything that would.
    Rig r;
    // const_cast gives write access to the engine so the test can plant a NaN and an infinity in
    // the followers.
    auto& followers = const_cast<CompressorEngine&>(r.engine());
    followers.envelopeLeft = kNaN;
    followers.envelopeRight = kInf;
    r.constant(0.5f, -0.5f, 256);
    for (std::size_t i = 0; i < r.outL.size(); ++i) ASSERT_TRUE(std::isfinite(r.outL[i]) && std::isfinite(r.outR[i])) << i;
    EXPECT_TRUE(std::isfinite(r.engine().envelopeLeft) && std::isfinite(r.engine().envelopeRight));
}

TEST(Compressor, DisplayTextsAtTheEndsOfTheRanges) {
    Rig rig;
    for (int i : {kAttack, kRelease, kThreshold, kRatioLeft, kMasterLevel, kMono}) rig.fx.setParameter(i, 0.0f);
    EXPECT_EQ(rig.display(kAttack), "00");
    EXPECT_EQ(rig.display(kRelease), "05");
    EXPECT_EQ(rig.display(kThreshold), "-30.0");
    // The ratio pair shares one value, so setting the left index also sets what the right index
    // shows.
    EXPECT_EQ(rig.display(kRatioRight), "6.55");
    EXPECT_EQ(rig.display(kMasterLevel), "-10.0");
    EXPECT_EQ(rig.display(kMono), "off");
    for (int i : {kAttack, kRelease, kThreshold, kRatioLeft, kMasterLevel, kMono}) rig.fx.setParameter(i, 1.0f);
    EXPECT_EQ(rig.display(kAttack), "500");
    EXPECT_EQ(rig.display(kRelease), "5000");
    EXPECT_EQ(rig.display(kThreshold), "-0.0");
    EXPECT_EQ(rig.display(kRatioRight), "1.00");
    EXPECT_EQ(rig.display(kMasterLevel), "10.0");
    EXPECT_EQ(rig.display(kMono), "on");
}
