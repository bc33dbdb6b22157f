/*
 * Drives DelayPlugin directly, through the fixture's runDelay and setPureDelay, and checks the
 * engine sample by sample: offsets counted in interleaved stereo positions, feedback, cross-mix,
 * dry, the resonant filter, mono input, replacing versus accumulating output, meters, non-finite
 * input and sample-rate changes. Each test builds its own plugin on quietHost and calls
 * setPureDelay before changing single parameters, because setPureDelay overwrites every parameter.
 * Expected values follow the engine's arithmetic, including the small kGuard offset it adds, so
 * many comparisons are exact. One test processes on a second thread while the main thread changes
 * rate, parameters and program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "delay_fixture.h"

using namespace delay;

namespace {

// The tests expect the engine to add this value to the signal it filters and passes dry, so exact
// comparisons include it.
constexpr float kGuard = 1e-20f;

// Returns v.size() when no sample exceeds the threshold, so a missing echo shows up as the
// vector's length.
std::size_t firstNonZero(const std::vector<float>& v, float threshold = 1e-6f) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > threshold) return i;
    return v.size();
}

TEST(DelayEngine, EvenOffsetsDelayTheirOwnChannel) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.5f, 0.25f);
    // The expected counts fit value times twice the rate, rounded down: 0.5 × 88200 = 44100
    // positions, which is 22050 frames because each frame holds a left and a right position.
    EXPECT_EQ(d.delayPositions(0), 44100);
    EXPECT_EQ(d.delayPositions(1), 22050);
    StereoSignal in(30000);
    in.left[10] = 1.0f;
    in.right[20] = 0.5f;
    StereoSignal out = runDelay(d, in);
    EXPECT_EQ(firstNonZero(out.left), 10u + 22050u);
    EXPECT_FLOAT_EQ(out.left[10 + 22050], 1.0f);
    EXPECT_EQ(firstNonZero(out.right), 20u + 11025u);
    EXPECT_FLOAT_EQ(out.right[20 + 11025], 0.5f);
}

TEST(DelayEngine, OddOffsetsHearTheOtherChannel) {
    DelayPlugin d(quietHost);
    // 0.5000115 × 88200 = 44101.01, so 44101 positions, an odd count. A left write at position 2n
    // reads back 2n − 44101 = 2(n − 22051) + 1, the right sample of frame n − 22051.
    setPureDelay(d, 0.5000115f, 0.5f);
    ASSERT_EQ(d.delayPositions(0), 44101);
    StereoSignal in(30000);
    in.left[100] = 1.0f;   // must not come back on the left
    in.right[200] = 0.8f;  // comes back on the left 22051 frames later
    StereoSignal out = runDelay(d, in);
    EXPECT_EQ(firstNonZero(out.left), 200u + 22051u);
    EXPECT_FLOAT_EQ(out.left[200 + 22051], 0.8f);
    float leftElsewhere = 0.0f;
    for (std::size_t i = 0; i < out.frames(); ++i)
        if (i != 200 + 22051) leftElsewhere = std::max(leftElsewhere, std::fabs(out.left[i]));
    EXPECT_LT(leftElsewhere, 1e-6f);
}

TEST(DelayEngine, RightOddOffsetHearsTheLeftSampleOfTheSameFrame) {
    DelayPlugin d(quietHost);
    // 1.5 positions truncate to 1; the right write at 2n + 1 reads 2n, the left sample of the same
    // frame.
    setPureDelay(d, 0.5f, 1.5f / 88200.0f);
    ASSERT_EQ(d.delayPositions(1), 1);
    StereoSignal in(16);
    in.left[3] = 0.25f;
    StereoSignal out = runDelay(d, in);
    EXPECT_FLOAT_EQ(out.right[3], 0.25f);
}

TEST(DelayEngine, TooSmallDelayBecomesOneTenThousandth) {
    DelayPlugin d(quietHost);
    // The live value and the stored program are both raised to 0.0001; 0.0001 × 88200 = 8.82, so 8
    // positions.
    setPureDelay(d, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(d.getParameter(kDelayLeft), 0.0001f);
    EXPECT_FLOAT_EQ(d.programValue(0, kDelayLeft), 0.0001f);
    EXPECT_EQ(d.delayPositions(0), 8);  // four frames on the same channel
    StereoSignal in(16);
    in.left[0] = 1.0f;
    StereoSignal out = runDelay(d, in);
    EXPECT_EQ(firstNonZero(out.left), 4u);
}

TEST(DelayEngine, FeedbackRepeatsAtEachMultipleOfTheDelay) {
    DelayPlugin d(quietHost);
    // 0.1 × 88200 = 8820 positions. The level scales each echo and the feedback scales what goes
    // back into the ring: 0.75, then 0.75 × 0.5, then × 0.5 again.
    setPureDelay(d, 0.1f, 0.1f);  // 8820 positions: 4410 frames
    d.setParameter(kFeedbackLeft, 0.5f);
    d.setParameter(kLevelLeft, 0.75f);
    StereoSignal in(4410 * 4 + 10);
    in.left[0] = 1.0f;
    StereoSignal out = runDelay(d, in);
    EXPECT_FLOAT_EQ(out.left[4410], 0.75f);
    EXPECT_FLOAT_EQ(out.left[8820], 0.375f);
    EXPECT_FLOAT_EQ(out.left[13230], 0.1875f);
}

TEST(DelayEngine, CrossMixAndDry) {
    DelayPlugin d(quietHost);
    // 0.001 × 88200 = 88.2, so 88 positions. A cross-mix of 1 splits the left echo into equal
    // halves on both outputs.
    setPureDelay(d, 0.001f, 0.001f);  // 88 positions: 44 frames
    d.setParameter(kCrossMix, 1.0f);
    d.setParameter(kDryRight, 0.5f);
    StereoSignal in(100);
    in.left[0] = 1.0f;
    StereoSignal out = runDelay(d, in);
    EXPECT_FLOAT_EQ(out.left[44], 0.5f);
    EXPECT_FLOAT_EQ(out.right[44], 0.5f);
    // The same instance runs again with its ring still filled; right[60] reads back frame 16,
    // which is silent, so only dry 0.5 × (0.4 + kGuard) appears.
    in.right[60] = 0.4f;
    out = runDelay(d, in);
    EXPECT_FLOAT_EQ(out.right[60], 0.2f + kGuard * 0.5f);
}

TEST(DelayEngine, FilterFollowsItsRecurrenceAndClampsItsCoefficient) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.5f, 0.5f);
    d.setParameter(kLevelLeft, 0.0f);
    d.setParameter(kDryLeft, 1.0f);
    d.setParameter(kFilterOnLeft, 1.0f);
    d.setParameter(kFilterLeft, 0.3f);

    StereoSignal in(64);
    for (std::size_t i = 0; i < in.frames(); ++i) in.left[i] = std::sin(0.3f * static_cast<float>(i));
    // Blocks of 7 frames make the filter carry its two states across many uneven block boundaries.
    StereoSignal out = runDelay(d, in, true, 7);

    // k = 0.3 gives f = (1/0.7 + 1) × 0.3 ≈ 0.729, the resonance weight on s1 − s2 in the two
    // cascaded one-pole stages.
    const float k = 0.3f, dd = 1.0f - k, f = (1.0f / (1.0f - k) + 1.0f) * 0.3f;
    float s1 = 0.0f, s2 = 0.0f;
    for (std::size_t i = 0; i < in.frames(); ++i) {
        s1 = k * ((s1 - s2) * f + in.left[i] + kGuard) + dd * s1;
        s2 = k * s1 + dd * s2;
        // Exact equality: the engine must perform these float operations in this order.
        ASSERT_EQ(out.left[i], s2 + kGuard) << i;
    }

    // The coefficient the engine uses is kept within [0.05, 0.99], while the program keeps the
    // value as it was set, here 0 and 1.
    d.setParameter(kFilterLeft, 0.0f);
    EXPECT_FLOAT_EQ(d.getParameter(kFilterLeft), 0.05f);
    EXPECT_FLOAT_EQ(d.programValue(0, kFilterLeft), 0.0f);
    d.setParameter(kFilterRight, 1.0f);
    EXPECT_FLOAT_EQ(d.getParameter(kFilterRight), 0.99f);
    EXPECT_FLOAT_EQ(d.programValue(0, kFilterRight), 1.0f);
}

TEST(DelayEngine, MonoInputFeedsTheSumToBothChannels) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.5f, 0.5f);
    d.setParameter(kLevelLeft, 0.0f);
    d.setParameter(kLevelRight, 0.0f);
    d.setParameter(kDryLeft, 1.0f);
    d.setParameter(kDryRight, 1.0f);
    // Each channel receives half of L + R: a left 1 gives 0.5, and a right −0.5 gives −0.25, on
    // both outputs.
    d.setParameter(kMonoInput, 1.0f);
    StereoSignal in(4);
    in.left[1] = 1.0f;
    in.right[2] = -0.5f;
    StereoSignal out = runDelay(d, in);
    EXPECT_EQ(out.left, out.right);
    EXPECT_FLOAT_EQ(out.left[1], 0.5f);
    EXPECT_FLOAT_EQ(out.left[2], -0.25f);
}

TEST(DelayEngine, AccumulatingAddsWhatReplacingWrites) {
    // Two instances with equal settings, so both rings start alike; reusing one plugin would start
    // the second run from a ring the first run had filled.
    DelayPlugin a(quietHost), b(quietHost);
    StereoSignal in(3000);
    for (std::size_t i = 0; i < in.frames(); ++i) {
        in.left[i] = std::sin(0.01f * static_cast<float>(i));
        in.right[i] = std::cos(0.02f * static_cast<float>(i));
    }
    for (DelayPlugin* d : {&a, &b}) {
        setPureDelay(*d, 0.01f, 0.02f);
        d->setParameter(kDryLeft, 0.3f);
        d->setParameter(kFeedbackRight, 0.4f);
    }
    StereoSignal replaced = runDelay(a, in, true);
    StereoSignal prior(in.frames());
    for (std::size_t i = 0; i < in.frames(); ++i) prior.left[i] = prior.right[i] = 0.25f;
    // process adds onto what is already in the output, so with 0.25 everywhere beforehand each
    // sample must be the replacing result plus 0.25.
    StereoSignal added = runDelay(b, in, false, 512, prior);
    for (std::size_t i = 0; i < in.frames(); ++i) {
        ASSERT_FLOAT_EQ(added.left[i], replaced.left[i] + 0.25f) << i;
        ASSERT_FLOAT_EQ(added.right[i], replaced.right[i] + 0.25f) << i;
    }
}

TEST(DelayEngine, SilentLevelsWriteZeroOrLeaveTheBuffer) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.001f, 0.001f);
    d.setParameter(kLevelLeft, 0.0f);
    d.setParameter(kLevelRight, 0.0f);
    StereoSignal in(500);
    for (std::size_t i = 0; i < in.frames(); ++i) in.left[i] = in.right[i] = 0.9f;
    StereoSignal out = runDelay(d, in);
    // With levels at 0 and dry at 0 from setPureDelay, replacing must write exact zeros.
    for (std::size_t i = 0; i < in.frames(); ++i) ASSERT_EQ(out.left[i] + out.right[i], 0.0f);
    StereoSignal prior(in.frames());
    prior.left.assign(in.frames(), 0.125f);
    out = runDelay(d, in, false, 64, prior);
    // Accumulating with nothing to add must leave the earlier contents exactly as they were.
    EXPECT_EQ(out.left, prior.left);
}

TEST(DelayEngine, MetersHoldPeaksAndFallTwentyDecibelsPerSecond) {
    DelayPlugin d(quietHost);
    EXPECT_EQ(d.getParameter(kMeterLeft), 0.0f);
    setPureDelay(d, 0.5f, 0.5f);
    d.setParameter(kLevelLeft, 0.0f);
    d.setParameter(kLevelRight, 0.0f);
    d.setParameter(kDryLeft, 1.0f);
    d.setParameter(kDryRight, 1.0f);

    const float peaks[] = {1.0f, 0.5f, 0.1f, 0.01f};
    // Meter readings after a one-sample peak on a fresh plugin; they are not proportional to the
    // peak, and each must match within 2e-5.
    const float readings[] = {1.0f, 0.98441f, 0.77023f, 0.00540f};
    for (int k = 0; k < 4; ++k) {
        DelayPlugin m(quietHost);
        setPureDelay(m, 0.5f, 0.5f);
        m.setParameter(kLevelLeft, 0.0f);
        m.setParameter(kDryLeft, 1.0f);
        StereoSignal in(1);
        in.left[0] = peaks[k];
        runDelay(m, in);
        EXPECT_NEAR(m.getParameter(kMeterLeft), readings[k], 2e-5f) << peaks[k];
    }

    // 44101 frames is one second past the peak at 44.1 kHz, so a peak of 1 falls by 20 dB to 0.1.
    StereoSignal in(44101);
    in.left[0] = 1.0f;
    in.right[0] = -1.0f;  // negative samples never raise a peak
    runDelay(d, in);
    EXPECT_NEAR(d.peak(0), 0.1f, 1e-4f);
    EXPECT_LT(d.peak(1), 1e-19f);
}

TEST(DelayEngine, NonFiniteInputIsSilence) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.001f, 0.001f);
    d.setParameter(kFeedbackLeft, 0.9f);
    d.setParameter(kFilterOnLeft, 1.0f);
    d.setParameter(kDryLeft, 1.0f);
    StereoSignal bad(256);
    // NaN on the left and infinity on the right, passed through feedback 0.9 and the filter; the
    // later good signal must still come out finite, with its impulse at frame 5 passed dry.
    bad.left.assign(256, std::nanf(""));
    bad.right.assign(256, INFINITY);
    runDelay(d, bad);
    StereoSignal good(2000);
    good.left[5] = 0.5f;
    StereoSignal out = runDelay(d, good);
    for (std::size_t i = 0; i < out.frames(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
    }
    EXPECT_GT(std::fabs(out.left[5]), 0.0f);
    EXPECT_TRUE(std::isfinite(d.getParameter(kMeterLeft)));
}

TEST(DelayEngine, FollowsTheHostRate) {
    DelayPlugin d(quietHost);
    // The rate is set before setPureDelay, so the offsets are computed at 48 kHz: 0.5 × 96000 =
    // 48000 positions, 24000 frames.
    d.setSampleRate(48000.0f);
    setPureDelay(d, 0.5f, 0.5f);
    EXPECT_EQ(d.ringLength(), 96000);
    StereoSignal in(30000);
    in.left[0] = 1.0f;
    StereoSignal out = runDelay(d, in);
    EXPECT_EQ(firstNonZero(out.left), 24000u);  // half a second, as at 44.1 kHz

    // Offsets set before a rate change are rescaled; the meter falls 20 dB per second at any rate.
    d.setSampleRate(96000.0f);
    EXPECT_EQ(d.delayPositions(0), 96000);
    // The per-frame factor raised to a second's worth of frames must equal 0.1, which is a fall of
    // 20 dB.
    EXPECT_NEAR(std::pow(d.decayPerFrame(), 96000.0), 0.1, 1e-9);
    d.setSampleRate(8.0e6f);  // beyond what the engine follows: clamped to 768 kHz, never past the storage
    EXPECT_EQ(d.ringLength(), 2 * 768000);
    StereoSignal tail(1000);
    // Processing after the clamp shows the engine still runs at the largest ring length.
    runDelay(d, tail);
}

TEST(DelayEngine, KeepsItsTimesAt768kHz) {
    DelayPlugin d(quietHost);
    d.setSampleRate(768000.0f);
    setPureDelay(d, 0.5f, 0.25f);
    StereoSignal in(400000);
    in.left[0] = 1.0f;
    in.right[0] = 0.5f;
    // 0.5 × 1536000 = 768000 positions, 384000 frames; 4096-frame blocks keep the 400000-frame run
    // short.
    const StereoSignal out = runDelay(d, in, true, 4096);
    EXPECT_EQ(firstNonZero(out.left), 384000u);   // half a second
    EXPECT_EQ(firstNonZero(out.right), 192000u);  // a quarter
}

TEST(DelayEngine, ARateChangeForgetsWhatTheRingAndTheFiltersHeld) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.5f, 0.5f);
    d.setParameter(kFilterOnLeft, 1.0f);
    d.setParameter(kFilterLeft, 0.9f);
    d.setParameter(kDryLeft, 1.0f);  // the filter's own ringing reaches the output at once
    StereoSignal loud(1);
    auto fill = [&loud](std::size_t frames) {
        loud = StereoSignal(frames);
        // A ±0.5 square wave that flips every 50 frames, on both channels.
        for (std::size_t i = 0; i < frames; ++i) loud.left[i] = loud.right[i] = (i / 50) % 2 ? 0.5f : -0.5f;
    };
    auto expectSilence = [&d](std::size_t frames, const char* what) {
        const StereoSignal out = runDelay(d, StereoSignal(frames));
        float loudest = 0.0f;
        for (std::size_t i = 0; i < out.frames(); ++i)
            loudest = std::max({loudest, std::fabs(out.left[i]), std::fabs(out.right[i])});
        EXPECT_LT(loudest, 1e-6f) << what;
    };

    // 48 to 44.1 kHz: the echoes recorded at 48 kHz would come at once.
    d.setSampleRate(48000.0f);
    fill(30000);
    runDelay(d, loud);
    d.setSampleRate(44100.0f);
    expectSilence(44100, "48 to 44.1 kHz");

    // 384 to 44.1 to 384 kHz: the long ring's far end would keep what was
    // recorded before both changes.
    d.setSampleRate(384000.0f);
    fill(384000);
    runDelay(d, loud, true, 4096);
    d.setSampleRate(44100.0f);
    expectSilence(44100, "384 to 44.1 kHz");
    d.setSampleRate(384000.0f);
    expectSilence(384000, "back to 384 kHz");
}

TEST(DelayEngine, StateThatTurnsNonFiniteIsClearedAfterTheBlock) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.001f, 0.001f);
    d.setParameter(kFilterOnLeft, 1.0f);
    // setFeedbackLeft skips the parameter's range, so the ring grows past float range within the
    // block.
    d.setFeedbackLeft(1e30f);  // far beyond the parameter's range: the ring overflows
    StereoSignal in(512);
    for (std::size_t i = 0; i < in.frames(); ++i) in.left[i] = in.right[i] = i % 2 ? 0.25f : -0.25f;
    StereoSignal out = runDelay(d, in);
    ASSERT_FALSE(std::isfinite(out.left.back()));
    // Only the feedback is brought back to a normal value; finite output in the next block shows
    // the engine cleared its non-finite state on its own.
    d.setParameter(kFeedbackLeft, 0.2f);
    out = runDelay(d, in);
    for (std::size_t i = 0; i < out.frames(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
}

// Passes if no crash happens while the audio thread runs; SUCCEED runs only after join, once both
// threads have stopped.
TEST(DelayThreads, RateChangesWhileProcessingNeverCrash) {
    DelayPlugin d(quietHost);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        StereoSignal in(512);
        in.left.assign(512, 0.5f);
        StereoSignal out(512);
        float* ins[2] = {in.left.data(), in.right.data()};
        float* outs[2] = {out.left.data(), out.right.data()};
        while (!stop) d.processReplacing(ins, outs, 512);
    });
    const float rates[] = {22050.0f, 192000.0f, 44100.0f, 8000.0f, 96000.0f};
    for (int i = 0; i < 200; ++i) {
        d.setSampleRate(rates[i % 5]);
        // i % 11 / 10 sweeps the left delay from 0 to 1.0 in steps of 0.1.
        d.setParameter(kDelayLeft, static_cast<float>(i % 11) / 10.0f);
        d.setProgram(i % 10);
    }
    stop = true;
    audio.join();
    SUCCEED();
}

}  // namespace

namespace {
TEST(DelayEngine, APeakDecaysToZeroRatherThanASubnormal) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.5f, 0.5f);
    d.setParameter(kLevelLeft, 0.0f);
    d.setParameter(kLevelRight, 0.0f);
    StereoSignal in(512);
    in.left[0] = 1.0f;
    d.setParameter(kDryLeft, 1.0f);
    runDelay(d, in);
    d.setParameter(kDryLeft, 0.0f);
    // 60 seconds at 20 dB per second is 1200 dB. The peak must end at exactly 0, with no subnormal
    // left.
    StereoSignal silence(44100 * 60);  // 1200 dB of fall: far below the smallest float
    runDelay(d, silence, true, 4096);
    EXPECT_EQ(d.peak(0), 0.0f);
}
}  // namespace

namespace {
TEST(DelayEngine, TheResonantFilterStaysBoundedForEveryCoefficient) {
    DelayPlugin d(quietHost);
    setPureDelay(d, 0.01f, 0.01f);
    d.setParameter(kDryLeft, 1.0f);
    d.setParameter(kFilterOnLeft, 1.0f);
    d.setParameter(kFeedbackLeft, 1.0f);
    StereoSignal noise(256);
    unsigned seed = 3;
    // A 32-bit linear congruential sequence; the top 23 bits divided by 2^23, minus 1, give noise
    // in [−1, 1).
    for (float& s : noise.left) s = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 9) / 8388608.0f - 1.0f;
    float loudest = 0.0f;
    for (int block = 0; block < 400; ++block) {
        // block % 21 / 20 steps through 0, 0.05, …, 1.0, so the coefficient jumps between blocks
        // while feedback 1 keeps the ring full.
        d.setParameter(kFilterLeft, static_cast<float>(block % 21) / 20.0f);  // jumps across the whole range
        const StereoSignal out = runDelay(d, noise, true, 256);
        for (float v : out.left) loudest = std::max(loudest, std::fabs(v));
    }
    EXPECT_TRUE(std::isfinite(loudest));
    EXPECT_LT(loudest, 1e4f);
}
}  // namespace
