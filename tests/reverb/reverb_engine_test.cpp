/*
 * Tests ReverbEngine and its parts, from single comb and all-pass steps and shelf design up to
 * whole blocks: pre-delay timing, mix, width, balance, meters, sample-rate changes, and recovery
 * from non-finite state or input. Whole-engine tests run blocks through run(), which wraps
 * processReplacing, with inputs from the deterministic noise() generator, and measure where wet
 * output starts with firstAudible() and firstWetFrame(). Element tests give CombFilter and
 * AllpassFilter small stack arrays as storage and check every output sample against a hand-traced
 * value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "reverb_engine.h"
#include "signal_support.h"

using namespace reverb;

namespace {

using signal_support::Stereo;

// Returns a new block as long as the input; mono is the fold amount passed through, 0 for none,
// and the fixed argument 1 is the same in every call.
Stereo run(ReverbEngine& engine, const Stereo& in, float mono = 0.0f) {
    Stereo out(in.left.size());
    engine.processReplacing(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                            static_cast<std::int32_t>(in.left.size()), 1, mono);
    return out;
}

// Linear congruential generator stepped twice per frame, left then right, so the two sides differ;
// the top 24 bits of state divided by 2^24 give [0, 1), shifted to [−0.5, 0.5). The same seed
// always gives the same block.
Stereo noise(std::size_t n, std::uint32_t seed = 1) {
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.right[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

// Index of the first sample above the denormal-guard noise, or -1.
long firstAudible(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-9f) return static_cast<long>(i);
    return -1;
}

// Impulse on the left at frame 0 through a wet-only engine: where the tank first speaks.
long firstWetFrame(std::int32_t rate, float preDelay) {
    ReverbEngine engine(rate);
    engine.setMix(1.0f);
    engine.setPreDelay(preDelay);
    // Half a second covers the largest pre-delay (22050 frames at 44100 Hz for a setting of 1.0),
    // and 4000 more frames cover the first comb at the rates used here.
    Stereo in(static_cast<std::size_t>(rate / 2 + 4000));
    in.left[0] = 1.0f;
    return firstAudible(run(engine, in).left);
}

}  // namespace

TEST(ReverbEngine, ConstructionAppliesDefaults) {
    ReverbEngine e(44100);
    // 0.84 = 0.7 + 0.28 × 0.5, a default room size of 0.5.
    EXPECT_FLOAT_EQ(e.getRoomSizeFeedback(), 0.84f);
    EXPECT_FLOAT_EQ(e.getDampingValue(), 0.2f);
    EXPECT_FLOAT_EQ(e.getWet1(), 1.0f);
    EXPECT_FLOAT_EQ(e.getWet2(), 0.0f);
    // 2205 samples is a pre-delay setting of 0.1 times half the rate (22050).
    EXPECT_FLOAT_EQ(e.getPreDelaySamples(), 2205.0f);
    // Meter decay per sample is 10^(−1/(rate/2)): a peak falls tenfold in half a second, as the
    // meter test counts.
    EXPECT_NEAR(e.getMeterDecay(), 0.999895579824366, 1e-15);
    EXPECT_EQ(e.getMeter(0), 0.0f);
    // Table lengths at the reference rate, scaled (nearest sample) elsewhere.
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kCombsPerChannel; ++k) EXPECT_EQ(e.combLength(ch, k), kCombLengths[ch][k]);
        for (int k = 0; k < kAllpassesPerChannel; ++k) EXPECT_EQ(e.allpassLength(ch, k), kAllpassLengths[ch][k]);
    }
    e.setSampleRate(96000);
    EXPECT_EQ(e.combLength(0, 0), 2429);   // 1116 * 96000 / 44100 = 2429.39
    EXPECT_EQ(e.allpassLength(1, 3), 540); // 248 * 96000 / 44100 = 539.86
    EXPECT_FLOAT_EQ(e.getPreDelaySamples(), 4800.0f);
    EXPECT_NEAR(e.getMeterDecay(), 1.0 / std::pow(10.0, 1.0 / 48000.0), 1e-15);
}

TEST(ReverbEngine, DampingPoleKeepsItsTimeConstantAcrossRates) {
    ReverbEngine e(44100);
    e.setDamping(0.88f);
    // At the reference rate the comb pole is the damping value itself.
    EXPECT_FLOAT_EQ(e.combDamp1(), e.getDampingValue());
    e.setSampleRate(88200);
    // Doubling the rate takes the square root of the pole, so two steps at 88200 Hz decay as much
    // as one at 44100: √0.352 squared is 0.352 again.
    EXPECT_NEAR(e.combDamp1(), std::sqrt(0.352f), 1e-6f);
}

TEST(ReverbElements, CombAndAllpassSteps) {
    float combStore[3] = {};
    CombFilter comb;
    comb.buffer = combStore;
    comb.capacity = 3;
    // A comb reads the sample written length steps earlier, so the impulse returns at frame 3. On
    // each read the low-pass memory becomes out × damp2 + memory × damp1, and the sample written
    // back is x + memory × feedback.
    comb.setLength(3);
    comb.feedback = 0.5f;
    comb.damp1 = 0.25f;
    comb.damp2 = 0.75f;
    std::vector<float> y;
    for (float x : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) y.push_back(comb.step(x));
    // Trace: at frame 3 the memory becomes 0.75 and 0.375 is written, read back at frame 6; at
    // frame 4 the memory decays to 0.75 × 0.25 = 0.1875 and 0.09375 is written, read back at frame
    // 7.
    EXPECT_EQ(y, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.375f, 0.09375f}));

    // A subnormal read back counts as zero and does not reach the low-pass state.
    comb.clear();
    comb.filterStore = 0.0f;
    // A subnormal is put straight into the slot the next step reads.
    combStore[comb.index] = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(comb.step(0.0f), 0.0f);
    EXPECT_EQ(comb.filterStore, 0.0f);

    float apStore[2] = {};
    AllpassFilter ap;
    ap.buffer = apStore;
    ap.capacity = 2;
    // An all-pass outputs −x + read and writes x + read × feedback.
    ap.setLength(2);
    y.clear();
    for (float x : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) y.push_back(ap.step(x));
    // The first echo returns at frame 2 and comes back halved at frame 4, so the feedback the
    // filter starts with here is 0.5.
    EXPECT_EQ(y, (std::vector<float>{-1.0f, 0.0f, 1.0f, 0.0f, 0.5f}));

    // Lengths never exceed the storage; a position left outside wraps.
    ap.index = 1;
    ap.setLength(1);
    EXPECT_EQ(ap.index, 0);
    ap.setLength(10);
    EXPECT_EQ(ap.length, 2);
}

TEST(ReverbEngine, PreDelayIsHalfTheRateTimesTheSetting) {
    // The first left comb (1116 samples) speaks first; all-passes pass straight through.
    EXPECT_EQ(firstWetFrame(44100, 0.0f), 1116);
    // A setting of 0.1 delays by 0.1 × 22050 = 2205 samples.
    EXPECT_EQ(firstWetFrame(44100, 0.1f), 2205 + 1116);
    EXPECT_EQ(firstWetFrame(44100, 1.0f), 22050 + 1116);
    EXPECT_EQ(firstWetFrame(48000, 1.0f), 24000 + 1215);  // 1116 * 48000 / 44100 = 1214.7
}

TEST(ReverbEngine, MixZeroIsDryOnlyAndMixOneHasNoDry) {
    ReverbEngine e(44100);
    e.setMix(0.0f);
    const Stereo in = noise(3000);
    const Stereo out = run(e, in);
    // With mix 0 the dry signal passes bit for bit.
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);

    // With mono 1 both sides carry the average of the two inputs, exactly.
    const Stereo folded = run(e, in, 1.0f);
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        const float m = in.right[i] * 0.5f + in.left[i] * 0.5f;
        ASSERT_EQ(folded.left[i], m);
        ASSERT_EQ(folded.right[i], m);
    }

    ReverbEngine wetOnly(44100);
    wetOnly.setMix(1.0f);
    // 1000 frames end before 2205 + 1116, where the first wet sample would come.
    const Stereo w = run(wetOnly, noise(1000));  // shorter than pre-delay plus the first comb
    for (std::size_t i = 0; i < w.left.size(); ++i) {
        ASSERT_LT(std::fabs(w.left[i]), 1e-12f);
        ASSERT_LT(std::fabs(w.right[i]), 1e-12f);
    }
}

TEST(ReverbEngine, WidthOneKeepsSidesApartWidthZeroSharesTheSum) {
    ReverbEngine wide(44100), narrow(44100);
    for (ReverbEngine* e : {&wide, &narrow}) {
        e->setMix(1.0f);
        e->setPreDelay(0.0f);
    }
    narrow.setWidth(0.0f);
    const Stereo in = noise(6000, 7);
    const Stereo a = run(wide, in), b = run(narrow, in);
    double difference = 0.0;
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        // Width 0 gives both sides the same sample, close to the average of the wide engine's two
        // sides.
        ASSERT_EQ(b.left[i], b.right[i]);
        ASSERT_NEAR(b.left[i], 0.5f * (a.left[i] + a.right[i]), 1e-5f);
        difference += std::fabs(a.left[i] - a.right[i]);
    }
    // The wide engine's sides really differ, so the equal sides above come from the width.
    EXPECT_GT(difference, 1.0);
}

TEST(ReverbEngine, BalanceMovesBothSides) {
    ReverbEngine e(44100);
    e.setMix(0.0f);
    const Stereo in(4, 0.25f, 0.5f);
    e.setBalance(0.5f);
    Stereo out = run(e, in);
    // At 0.5 nothing moves.
    EXPECT_EQ(out.left[3], 0.25f);
    EXPECT_EQ(out.right[3], 0.5f);
    e.setBalance(1.0f);
    out = run(e, in);
    EXPECT_EQ(out.left[3], 0.0f);
    // At 1.0 all of the left goes into the right: 0.5 + 0.25.
    EXPECT_EQ(out.right[3], 0.75f);
    e.setBalance(0.0f);
    out = run(e, in);
    EXPECT_EQ(out.left[3], 0.75f);
    EXPECT_EQ(out.right[3], 0.0f);
    e.setBalance(0.75f);
    out = run(e, in);
    // At 0.75 half of the left moves over: the left keeps 0.125 and the right gets 0.5 + 0.125.
    EXPECT_EQ(out.left[3], 0.125f);
    EXPECT_EQ(out.right[3], 0.625f);
}

TEST(ReverbEngine, MetersHoldInputPeaksAndMapThem) {
    ReverbEngine e(44100);
    // (0.8 + 0.2) / 2 = 0.5 on both meters.
    run(e, Stereo(1, 0.8f, 0.2f), 1.0f);  // the meters see the mono fold
    EXPECT_FLOAT_EQ(e.heldPeak(0), 0.5f);
    EXPECT_FLOAT_EQ(e.heldPeak(1), 0.5f);
    run(e, Stereo(1, -0.9f, -0.9f));  // negative samples never raise a peak
    EXPECT_LT(e.heldPeak(0), 0.5f);
    // The peak set at the first frame decays over the next 22050 frames (1 + 22049), half a
    // second, by a factor of ten: 0.5 becomes 0.05.
    run(e, Stereo(22049));  // half a second in all: a tenth
    EXPECT_NEAR(e.heldPeak(0), 0.05f, 1e-4f);
    EXPECT_LT(e.getMeter(0), 0.07f);

    // Peak held against the meter reading, checked within 1%; the right input is silent, so the
    // right meter stays 0.
    const std::pair<float, float> mapping[] = {{1.0f, 1.0f}, {0.5f, 0.939f}, {0.1f, 0.352f}, {0.05f, 0.066f},
                                               {0.01f, 8.5e-10f}};
    for (auto [peak, reading] : mapping) {
        ReverbEngine m(44100);
        run(m, Stereo(1, peak, 0.0f));
        EXPECT_NEAR(m.getMeter(0), reading, reading * 0.01f) << peak;
        EXPECT_EQ(m.getMeter(1), 0.0f);
    }
    // Channel 2 does not exist and reads 0.
    EXPECT_EQ(e.getMeter(2), 0.0f);

    // Long silence ends at zero, not on a subnormal.
    run(e, Stereo(44100 * 25));
    EXPECT_EQ(e.heldPeak(0), 0.0f);
}

TEST(ShelvingEq, DesignGainsAndBypass) {
    // Uses the normalized coefficients, each already divided by a0 as the check below shows.
    auto gainAt = [](const BiquadCoefficients& c, double z) {  // z = 1 (DC) or -1 (Nyquist)
        return (c.b0n + c.b1n * z + c.b2n * z * z) / (1.0 + c.a1n * z + c.a2n * z * z);
    };
    const BiquadCoefficients low = designShelf(ShelfKind::Low, kLowShelfHz, 20.0f, 44100);
    // +20 dB is a gain of 10 at DC; the low shelf leaves Nyquist at unity.
    EXPECT_NEAR(gainAt(low, 1.0), 10.0, 1e-3);
    EXPECT_NEAR(gainAt(low, -1.0), 1.0, 1e-2);
    const BiquadCoefficients high = designShelf(ShelfKind::High, kHighShelfHz, -20.0f, 44100);
    EXPECT_NEAR(gainAt(high, 1.0), 1.0, 1e-3);
    EXPECT_NEAR(gainAt(high, -1.0), 0.1, 2e-2);
    EXPECT_FLOAT_EQ(low.b0n, low.b0 / low.a0);

    ShelvingEq flat;
    flat.configure(0.0f, 0.0f, 44100);
    // At 0 dB both sections are bypassed, and each adds kDenormalGuard once.
    EXPECT_EQ(flat.processLeft(0.25f), (0.25f + kDenormalGuard) + kDenormalGuard);

    // A section brought back resumes from the memories it had.
    const Stereo a = noise(300, 3), c = noise(300, 5);
    ShelvingEq reference, interrupted;
    reference.configure(6.0f, -4.0f, 44100);
    interrupted.configure(6.0f, -4.0f, 44100);
    for (float x : a.left) {
        reference.processLeft(x);
        interrupted.processLeft(x);
    }
    // Flat sections are skipped, so the 300 samples fed while flat leave the memories as they
    // were.
    interrupted.configure(0.0f, 0.0f, 44100);
    for (float x : noise(300, 9).left) interrupted.processLeft(x);
    interrupted.configure(6.0f, -4.0f, 44100);
    // The result is bit-identical to the engine that was never interrupted.
    for (float x : c.left) ASSERT_EQ(interrupted.processLeft(x), reference.processLeft(x));
}

TEST(ShelvingEq, BothShelvesStayStableAtEveryRate) {
    // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
    for (std::int32_t rate : {kMinRate, 11025, 12000, 16000, 20000, 22050, 44100, kMaxRate}) {
        for (float db : {-20.0f, 4.0f, 20.0f}) {
            ShelvingEq eq;
            eq.configure(db, db, rate);
            for (const BiquadCoefficients* c : {&eq.lowSection(), &eq.highSection()}) {
                EXPECT_LT(std::fabs(c->a2n), 1.0f) << rate << " Hz, " << db << " dB";
                EXPECT_LT(std::fabs(c->a1n), 1.0f + c->a2n) << rate << " Hz, " << db << " dB";
            }
        }
    }
    // From 20 kHz up the corners are exactly the named ones.
    EXPECT_EQ(shelfCorner(kHighShelfHz, 20000), kHighShelfHz);
    // At 16000 Hz the high shelf's corner moves down to 6400 Hz, 0.4 of the rate.
    EXPECT_EQ(shelfCorner(kHighShelfHz, 16000), 6400.0f);
    EXPECT_EQ(shelfCorner(kLowShelfHz, kMinRate), kLowShelfHz);
}

TEST(ReverbEngine, StateThatTurnsNonFiniteIsReset) {
    // Far outside the setter's range the combs grow until they overflow.
    ReverbEngine e(44100);
    e.setRoomSize(40.0f);
    bool overflowed = false;
    // Stops at the first block whose last samples are not finite; the assertion after the loop
    // makes sure that happened at all.
    for (int block = 0; block < 64 && !overflowed; ++block) {
        const Stereo out = run(e, noise(4096, static_cast<std::uint32_t>(block + 1)));
        overflowed = !std::isfinite(out.left.back()) || !std::isfinite(out.right.back());
    }
    ASSERT_TRUE(overflowed);
    // Back inside the setter's range the engine must recover without a new rate or a mute.
    e.setRoomSize(0.5f);
    const Stereo out = run(e, noise(4096, 99));
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
}

TEST(ReverbEngine, ZeroFramesChangeNothing) {
    ReverbEngine touched(44100), fresh(44100);
    // The output is filled with 3.0, so any write would show.
    Stereo out(8, 3.0f, 3.0f);
    const Stereo in = noise(8);
    touched.mute();
    touched.processReplacing(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 0, 1, 0.0f);
    // A negative frame count is treated like zero.
    touched.processAdding(in.left.data(), in.right.data(), out.left.data(), out.right.data(), -5, 1, 0.0f);
    EXPECT_EQ(out.left, std::vector<float>(8, 3.0f));
    EXPECT_EQ(touched.heldPeak(0), 0.0f);
    const Stereo block = noise(5000, 11);
    // After a mute and the two empty calls, the engine matches a fresh one sample for sample.
    const Stereo x = run(touched, block), y = run(fresh, block);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
}

TEST(ReverbEngine, NonFiniteInputIsSilence) {
    ReverbEngine poisoned(44100), clean(44100);
    Stereo bad = noise(4000, 13), good = bad;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The poisoned block gets NaN on the left and ±infinity on the right at four frames, first and
    // last included; the clean block has zeros there.
    for (std::size_t i : {0u, 17u, 1200u, 3999u}) {
        bad.left[i] = nan;
        bad.right[i] = i % 2 ? inf : -inf;
        good.left[i] = good.right[i] = 0.0f;
    }
    run(poisoned, bad, 1.0f);
    run(clean, good, 1.0f);
    const Stereo tail = noise(6000, 2);
    const Stereo x = run(poisoned, tail), y = run(clean, tail);
    // Identical output and peak mean every non-finite sample was taken as exactly 0 and left
    // nothing in any state.
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
    EXPECT_EQ(poisoned.heldPeak(0), clean.heldPeak(0));
}

TEST(ReverbEngine, AddingAccumulates) {
    ReverbEngine replacing(44100), adding(44100);
    const Stereo in = noise(4000, 17);
    const Stereo expected = run(replacing, in);
    Stereo out(4000, 1.0f, -1.0f);
    adding.processAdding(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 4000, 1, 0.0f);
    for (std::size_t i = 0; i < 4000; ++i) {
        // The new output is added onto what was in the buffer, exactly, without replacing it.
        ASSERT_EQ(out.left[i], expected.left[i] + 1.0f);
        ASSERT_EQ(out.right[i], expected.right[i] - 1.0f);
    }

}

TEST(ReverbEngine, MuteSilencesTheTankButNotThePreDelay) {
    // Impulse well past the pre-delay: after a mute only silence is left.
    ReverbEngine e(44100), kept(44100);
    Stereo impulse(3000);
    impulse.left[0] = 1.0f;
    for (ReverbEngine* x : {&e, &kept}) {
        x->setMix(1.0f);
        run(*x, impulse);
    }
    e.mute();
    const Stereo silence(4000);
    const Stereo muted = run(e, silence), ringing = run(kept, silence);
    for (float v : muted.left) ASSERT_LT(std::fabs(v), 1e-12f);
    float loudest = 0.0f;
    for (float v : ringing.left) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 1e-3f);

    // Impulse still inside the pre-delay when muted: it still reaches the tank.
    ReverbEngine late(44100);
    late.setMix(1.0f);
    run(late, Stereo(1, 1.0f, 0.0f));
    late.mute();
    // One frame went by before the mute, so the impulse comes out one frame earlier in this block:
    // 2205 + 1116 − 1.
    EXPECT_EQ(firstAudible(run(late, Stereo(4000)).left), 2205 + 1116 - 1);
}

TEST(ReverbEngine, RateChangeRescalesAndClears) {
    ReverbEngine e(44100);
    e.setMix(1.0f);
    run(e, noise(3000));
    e.setSampleRate(96000);
    // Pre-delay samples follow the setting at the new rate: 1.0 × 48000.
    e.setPreDelay(1.0f);
    EXPECT_FLOAT_EQ(e.getPreDelaySamples(), 48000.0f);
    EXPECT_FLOAT_EQ(e.getPreDelay(), 1.0f);
    // Nothing recorded at the old rate comes out at the new one.
    for (float v : run(e, Stereo(4096)).left) ASSERT_LT(std::fabs(v), 1e-12f);
    run(e, Stereo(1, 1.0f, 0.0f));
    // After the rate change the meter mapping still gives 1.0 for a full-scale peak.
    EXPECT_NEAR(e.getMeter(0), 1.0f, 1e-6f);
    // Out-of-range rates are clamped, never trusted.
    e.setSampleRate(10'000'000);
    EXPECT_EQ(e.getSampleRate(), kMaxRate);
    e.setSampleRate(0);
    // A rate of 0 becomes the reference rate, not kMinRate.
    EXPECT_EQ(e.getSampleRate(), kReferenceRate);
    // Nothing is checked here; the block only has to be processed after the two clamps.
    run(e, noise(512));
}
