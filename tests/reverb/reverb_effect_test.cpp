/*
 * Tests ReverbPlugin the way a VST 2 host drives it: setParameter and getParameter with normalized
 * values, dispatcher opcodes for names, display texts, mains and sample rate, and processReplacing
 * on stereo buffers. Engine state behind a parameter is read through getEngine(), and stored
 * program values through programValue(), so a test can tell what is stored from what is reported.
 * Each test builds its own plug-in, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "reverb_parameters.h"
#include "reverb_plugin.h"

using namespace reverb;

namespace {

// Answers only audioMasterVersion, with 2400; every other opcode gets 0.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The buffer is filled with '#' and terminated first, so an opcode that writes nothing leaves a
// string of 63 '#' characters, and a test can tell "wrote an empty string" from "wrote nothing".
std::string text(ReverbPlugin& p, VstInt32 opcode, VstInt32 index = 0) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    p.dispatcher(opcode, index, 0, buffer, 0.0f);
    return buffer;
}

// The value is set before the text is read, so each expected display belongs to the value just
// set.
std::string display(ReverbPlugin& p, VstInt32 index, float v) {
    p.setParameter(index, v);
    return text(p, effGetParamDisplay, index);
}

// Left-channel output of an impulse followed by silence.
std::vector<float> render(ReverbPlugin& p, std::size_t frames, bool impulse) {
    // All four buffers start at zero; with impulse set only inL[0] is 1, the right input stays
    // silent, and only the left output is returned.
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    if (impulse) inL[0] = 1.0f;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    p.processReplacing(in, out, static_cast<VstInt32>(frames));
    return outL;
}

// Peak absolute value; 0 for an empty block.
float loudest(const std::vector<float>& x) {
    float m = 0.0f;
    for (float v : x) m = std::max(m, std::fabs(v));
    return m;
}

}  // namespace

TEST(ReverbEffect, FactoryProgramsAndFirstProgramSelected) {
    ReverbPlugin p(host);
    // Listed in program order; more names than kNumPrograms would not compile.
    const char* names[kNumPrograms] = {"Hall Voice",     "Big Ambience",    "Big Bright Hall", "Cathedral - 8s",
                                       "Church",         "Huge Warm Hall",  "Modern Hall",     "Drum Hall",
                                       "Small Warm Hall", "Big Snare",      "Large Drum Room", "Pop Ballad Vox",
                                       "Nice Vocal",     "Acoustic Guitar", "Large Room",      "Small Room"};
    for (int i = 0; i < kNumPrograms; ++i) {
        char buffer[kVstMaxProgNameLen + 8] = {};
        ASSERT_TRUE(p.getProgramNameIndexed(0, i, buffer));
        EXPECT_STREQ(buffer, names[i]);
    }
    // Read from the program store without selecting program 11.
    EXPECT_FLOAT_EQ(p.programValue(11, kPreDelay), 0.72f);
    EXPECT_FLOAT_EQ(p.programValue(11, kWetMix), 0.5f);

    EXPECT_EQ(p.getProgram(), 0);
    // Program 0 stores room size 0.95, and the engine's feedback is 0.7 + 0.28 × setting: 0.7 +
    // 0.266 = 0.966.
    EXPECT_FLOAT_EQ(p.getEngine().getRoomSizeFeedback(), 0.95f * 0.28f + 0.7f);
    EXPECT_FLOAT_EQ(p.getParameter(kPreDelay), 0.0f);

    p.setProgram(3);  // "Cathedral - 8s": the longest feedback the parameter gives
    EXPECT_FLOAT_EQ(p.getEngine().getRoomSizeFeedback(), 0.98f);
    // Damping and pre-delay come back exactly as program 3 stores them; at 44100 Hz a pre-delay of
    // 0.04 is 0.04 × 22050 = 882 samples.
    EXPECT_NEAR(p.getParameter(kDamping), 0.88f, 1e-6f);
    EXPECT_NEAR(p.getParameter(kPreDelay), 0.04f, 1e-6f);
}

TEST(ReverbEffect, ParameterTableAndProgramStore) {
    ReverbPlugin p(host);
    // kSpare is kept in the current program's store but always reported as 0.
    p.setParameter(kSpare, 0.7f);
    EXPECT_EQ(p.getParameter(kSpare), 0.0f);
    EXPECT_FLOAT_EQ(p.programValue(0, kSpare), 0.7f);

    p.setParameter(kMeterLeft, 0.3f);  // stored only; the reading is the meter
    EXPECT_FLOAT_EQ(p.programValue(0, kMeterLeft), 0.3f);
    EXPECT_EQ(p.getParameter(kMeterLeft), 0.0f);
    render(p, 1, true);
    // A one-frame impulse of 1.0 on the left drives the left meter to 1.0; the right input was
    // silent, so the right meter stays 0.
    EXPECT_FLOAT_EQ(p.getParameter(kMeterLeft), 1.0f);
    EXPECT_EQ(p.getParameter(kMeterRight), 0.0f);

    p.setParameter(kMonoInput, 0.25f);
    EXPECT_FLOAT_EQ(p.getParameter(kMonoInput), 0.25f);
    p.setParameter(kLowShelf, 0.8f);
    EXPECT_FLOAT_EQ(p.getEngine().getLowShelf(), 0.8f);
    // Index kNumParams and index -1 are out of range: the setter changes nothing and the getter
    // answers 0.
    p.setParameter(kNumParams, 0.5f);  // ignored
    EXPECT_EQ(p.getParameter(kNumParams), 0.0f);
    EXPECT_EQ(p.getParameter(-1), 0.0f);

    // Edits live in the selected program and survive switching away and back.
    p.setProgram(1);
    p.setParameter(kRoomSize, 0.1f);
    p.setProgram(2);
    // Program 2 still holds its stored 0.99.
    EXPECT_NEAR(p.getParameter(kRoomSize), 0.99f, 1e-5f);
    p.setProgram(1);
    EXPECT_NEAR(p.getParameter(kRoomSize), 0.1f, 1e-5f);
    // The low-shelf edit made while program 0 was selected stayed in program 0 through both
    // switches.
    EXPECT_FLOAT_EQ(p.programValue(0, kLowShelf), 0.8f);
}

TEST(ReverbEffect, IdentityAndProgramNames) {
    ReverbPlugin p(host);
    EXPECT_EQ(p.getAeffect()->uniqueID, fourCharId('R', 'E', 'V', 'a'));
    // The two classes report different unique IDs, differing in the fourth character.
    EXPECT_EQ(ReverbEffect(host).getAeffect()->uniqueID, fourCharId('R', 'E', 'V', 's'));
    char no[] = "2in1out", yes[] = "2in2out";
    // effCanDo follows the VST 2 convention: 1 for yes, -1 for no.
    EXPECT_EQ(p.dispatcher(effCanDo, 0, 0, no, 0.0f), -1);
    EXPECT_EQ(p.dispatcher(effCanDo, 0, 0, yes, 0.0f), 1);

    p.setProgram(3);
    char name[] = "default";
    p.dispatcher(effSetProgramName, 0, 0, name, 0.0f);
    // effGetProgramName adds the 1-based program number (index 3 gives 4), while
    // getProgramNameIndexed returns the stored name alone.
    EXPECT_EQ(text(p, effGetProgramName), "default 4");
    char indexed[kVstMaxProgNameLen] = {};
    ASSERT_TRUE(p.getProgramNameIndexed(0, 3, indexed));
    EXPECT_STREQ(indexed, "default");
}

TEST(ReverbEffect, HostTextsMatchTheEditorReadouts) {
    ReverbPlugin p(host);
    // Out-of-range indexes leave the '#' fill untouched.
    EXPECT_EQ(text(p, effGetParamName, kNumParams)[0], '#');  // nothing written
    EXPECT_EQ(text(p, effGetParamDisplay, 40)[0], '#');

    // Pre-delay shows 500 × value in ms, truncated: 0.32f × 500 is just under 160, so "159".
    EXPECT_EQ(display(p, kPreDelay, 0.32f), "159");  // 0.32 as a float is just below 0.32
    EXPECT_EQ(display(p, kPreDelay, 1.0f), "500");
    // Room size shows 700 + 280 × value, the engine feedback times 1000.
    EXPECT_EQ(display(p, kRoomSize, 0.0f), "700");
    EXPECT_EQ(display(p, kRoomSize, 1.0f), "980");
    // Both shelves show 40 × value − 20 dB: 0.5 gives 0.0, 0.25 gives −10.0.
    EXPECT_EQ(display(p, kHighShelf, 0.5f), "0.0");
    EXPECT_EQ(display(p, kHighShelf, 0.0f), "-20.0");
    EXPECT_EQ(display(p, kLowShelf, 1.0f), "20.0");
    EXPECT_EQ(display(p, kLowShelf, 0.25f), "-10.0");
    // 0.88f is just under 0.88, so the truncated display is 87, not 88.
    EXPECT_EQ(display(p, kDamping, 0.88f), "87");
    // Balance shows 200 × value − 100.
    EXPECT_EQ(display(p, kBalance, 0.5f), "0");
    EXPECT_EQ(display(p, kBalance, 0.0f), "-100");
    EXPECT_EQ(display(p, kMonoInput, 0.0f), "off");
    EXPECT_EQ(display(p, kMonoInput, 1.0f), "on");
    EXPECT_EQ(text(p, effGetParamLabel, kPreDelay), "ms");
    EXPECT_EQ(text(p, effGetParamLabel, kHighShelf), "dB");
    // Room size has no unit, so an empty label is written, not the '#' fill.
    EXPECT_EQ(text(p, effGetParamLabel, kRoomSize), "");
}

TEST(ReverbEffect, MainsChangeClearsTheTank) {
    ReverbPlugin p(host);
    p.setParameter(kWetMix, 1.0f);
    render(p, 4000, true);  // the impulse is in the tank, no longer in the pre-delay
    // Switching mains off clears the tank; the threshold sits far below anything the impulse
    // leaves.
    p.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    EXPECT_LT(loudest(render(p, 4000, false)), 1e-12f);

    render(p, 4000, true);
    // Switching mains on clears it too.
    p.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_LT(loudest(render(p, 4000, false)), 1e-12f);

    // A plug-in that gets no mains change still rings after the same impulse, so the silence above
    // comes from the clearing.
    ReverbPlugin running(host);
    running.setParameter(kWetMix, 1.0f);
    render(running, 4000, true);
    EXPECT_GT(loudest(render(running, 4000, false)), 1e-3f);
}

TEST(ReverbEffect, ResumingOrANewRateStartsEveryFilterFromRest) {
    // A shelf at 0 dB is skipped and keeps its memories; they must not come
    // back after processing restarts or the rate changes. No pre-delay, so
    // nothing old waits there.
    for (bool newRate : {false, true}) {
        ReverbPlugin p(host);
        // Program 0 has no pre-delay already, but setting 0 keeps the test independent of that.
        p.setParameter(kPreDelay, 0.0f);
        p.setParameter(kHighShelf, 1.0f);
        std::vector<float> inL(4000), inR(4000), outL(4000), outR(4000);
        // Alternating ±0.5 is the highest frequency the rate allows, so the +20 dB high shelf
        // fills its memories as much as it can.
        for (std::size_t i = 0; i < inL.size(); ++i) inL[i] = inR[i] = i % 2 ? 0.5f : -0.5f;
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        p.processReplacing(in, out, 4000);
        // 0.5 is 0 dB: the shelf is skipped from here on, so its memories stay as they were.
        p.setParameter(kHighShelf, 0.5f);
        render(p, 64, false);
        p.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
        if (newRate) p.dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        p.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
        // Back at +20 dB with silent input, any memory kept through the restart would show up as
        // output.
        p.setParameter(kHighShelf, 1.0f);
        EXPECT_LT(loudest(render(p, 256, false)), 1e-12f) << (newRate ? "new rate" : "resumed");
    }
}

TEST(ReverbEffect, HighShelfAtLowRatesGivesFiniteOutputAndNothingBadOutlivesTheRate) {
    ReverbPlugin p(host);
    p.dispatcher(effSetSampleRate, 0, 0, nullptr, 11025.0f);
    p.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    // 0.6 is +4 dB (40 × 0.6 − 20).
    p.setParameter(kHighShelf, 0.6f);
    std::vector<float> inL(11025), inR(11025), outL(11025), outR(11025);
    std::uint32_t seed = 5;
    for (std::size_t i = 0; i < inL.size(); ++i) {
        // Linear congruential generator; the top 24 bits divided by 2^24 give [0, 1), shifted to
        // [−0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        inL[i] = inR[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    p.processReplacing(in, out, 11025);
    for (std::size_t i = 0; i < outL.size(); ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;

    // The rate is changed only between mains off and mains on, as a host would do it.
    p.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    p.dispatcher(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    p.processReplacing(in, out, 11025);
    for (std::size_t i = 0; i < outL.size(); ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
}

TEST(ReverbEffect, FollowsTheHostRate) {
    ReverbPlugin p(host);
    p.dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(p.getEngine().getSampleRate(), 48000);
    p.setParameter(kPreDelay, 1.0f);
    // At 48000 Hz a pre-delay of 1.0 is half a second: 24000 samples.
    EXPECT_FLOAT_EQ(p.getEngine().getPreDelaySamples(), 24000.0f);
    EXPECT_FLOAT_EQ(p.getParameter(kPreDelay), 1.0f);
    // Here the block size, 256, goes in the value argument and the rate in the float one.
    p.dispatcher(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f);
    EXPECT_EQ(p.getEngine().getSampleRate(), 96000);
    EXPECT_FLOAT_EQ(p.getEngine().getPreDelaySamples(), 48000.0f);
    // The plug-in keeps the old rate on a negative one, where the engine itself clamps
    // out-of-range rates.
    p.dispatcher(effSetSampleRate, 0, 0, nullptr, -5.0f);  // ignored
    EXPECT_EQ(p.getEngine().getSampleRate(), 96000);
}

TEST(ReverbEffect, EverySettingReadsBackAsAValueTheHostCanSetAgain) {
    ReverbPlugin p(host);
    for (int i = 0; i < kNumParams; ++i) {
        for (float v : {0.0f, 0.3f, 0.7f, 1.0f}) {
            p.setParameter(i, v);
            // For meter indexes the value read back is the meter reading, which must lie in range
            // too.
            const float read = p.getParameter(i);
            EXPECT_GE(read, 0.0f) << i << " " << v;
            EXPECT_LE(read, 1.0f) << i << " " << v;
        }
    }
    p.setParameter(kRoomSize, 1.0f);
    // The top of the range reads back exactly, not rounded below 1.0.
    EXPECT_EQ(p.getParameter(kRoomSize), 1.0f);
}
