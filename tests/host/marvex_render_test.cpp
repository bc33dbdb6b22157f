// marvex render end to end: files through the real delay, checked sample by sample.
//
// The delay's ring holds two positions per frame (left and right interleaved),
// 2 x rate positions in all, so a delay value of 0.5 is half a second on the
// channel's own signal. Each echo is the previous one times the feedback, and
// the output is the echo times the level.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <map>

#include "marvex_runner.h"

namespace {

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr float kTolerance = 1e-6f;

// Interleaved frames with single non-zero samples at the given (frame, channel) spots.
std::vector<float> impulses(std::size_t frames, int channels, const std::map<std::pair<std::size_t, int>, float>& at) {
    std::vector<float> samples(frames * static_cast<std::size_t>(channels), 0.0f);
    for (const auto& [spot, value] : at) samples[spot.first * static_cast<std::size_t>(channels) + static_cast<std::size_t>(spot.second)] = value;
    return samples;
}

// Every sample of the channel is ~0 except the expected ones.
void expectOnly(const AudioData& audio, int channel, const std::map<std::size_t, float>& expected) {
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        const auto it = expected.find(i);
        const float want = it == expected.end() ? 0.0f : it->second;
        ASSERT_NEAR(audio.at(i, channel), want, kTolerance) << "channel " << channel << " frame " << i;
    }
}

class RenderTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(RenderTest, ImpulseEchoesAtHalfSecondWithFeedbackChain) {
    writeAudio(dir / "in.wav", 44100, 2, kFloatWav, impulses(70000, 2, {{{0, 0}, 1.0f}, {{100, 1}, 0.5f}}));
    // Parameters by name (any case) and by index.
    const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav", "--format", "float", "--set",
                                     "Delay L=0.5", "--set", "1=0.5", "--set", "fdbk l=0.2", "--set", "3=0.2",
                                     "--set", "LEVEL L=0.75", "--set", "5=0.75", "--set", "Dry L=0", "--set", "12=0"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.rate, 44100);
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(out.frames(), 70000u);  // no tail for files by default
    expectOnly(out, 0, {{22050, 0.75f}, {44100, 0.15f}, {66150, 0.03f}});
    expectOnly(out, 1, {{22150, 0.375f}, {44200, 0.075f}, {66250, 0.015f}});
}

TEST_F(RenderTest, DelayTimeFollowsTheFileRate) {
    writeAudio(dir / "in48.wav", 48000, 2, kFloatWav, impulses(30000, 2, {{{0, 0}, 1.0f}, {{0, 1}, 1.0f}}));
    const RunResult run = runMarvex({"render", "delay", "in48.wav", "out48.wav", "--format", "float"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData out = readAudio(dir / "out48.wav");
    EXPECT_EQ(out.rate, 48000);
    // Factory program: 0.5 s of delay, level 0.75, no dry signal.
    expectOnly(out, 0, {{24000, 0.75f}});
    expectOnly(out, 1, {{24000, 0.75f}});
}

TEST_F(RenderTest, MonoInputFeedsBothChannelsAndTailExtendsTheOutput) {
    writeAudio(dir / "mono.wav", 44100, 1, kFloatWav, impulses(1000, 1, {{{10, 0}, 0.8f}}));
    const RunResult run =
        runMarvex({"render", "delay", "mono.wav", "out.wav", "--format", "float", "--tail", "0.5"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), 1000u + 22050u);
    expectOnly(out, 0, {{22060, 0.6f}});
    expectOnly(out, 1, {{22060, 0.6f}});
}

TEST_F(RenderTest, ExtraChannelsAreDroppedWithANote) {
    writeAudio(dir / "three.wav", 44100, 3, kFloatWav,
               impulses(23000, 3, {{{0, 0}, 1.0f}, {{10, 1}, 1.0f}, {{20, 2}, 1.0f}}));
    const RunResult run = runMarvex({"render", "delay", "three.wav", "out.wav", "--format", "float"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("first two"), std::string::npos) << run.err;
    const AudioData out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    expectOnly(out, 0, {{22050, 0.75f}});
    expectOnly(out, 1, {{22060, 0.75f}});
}

TEST_F(RenderTest, ProgramIsSelectedBeforeParameters) {
    writeAudio(dir / "in.wav", 44100, 2, kFloatWav, impulses(23000, 2, {{{0, 0}, 1.0f}}));
    for (const std::string program : {"Basic Delay 03", "2"}) {
        const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav", "--format", "float", "--set",
                                         "Level L=1", "--program", program},
                                        dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // Had the program been applied last, its level 0.75 would be heard.
        expectOnly(readAudio(dir / "out.wav"), 0, {{22050, 1.0f}});
    }
}

TEST_F(RenderTest, SampleFormatFollowsTheInputUnlessChosen) {
    writeAudio(dir / "in16.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, impulses(100, 2, {}));
    ASSERT_EQ(runMarvex({"render", "delay", "in16.wav", "a.wav"}, dir.path()).status, 0);
    EXPECT_EQ(readAudio(dir / "a.wav").format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(runMarvex({"render", "delay", "in16.wav", "b.flac", "--format", "pcm24"}, dir.path()).status, 0);
    EXPECT_EQ(readAudio(dir / "b.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // FLAC holds no float samples: asked for explicitly, that is an error.
    const RunResult run = runMarvex({"render", "delay", "in16.wav", "c.flac", "--format", "float"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
}

TEST_F(RenderTest, DemoInputRendersWithTailAndCanBeSaved) {
    const RunResult run = runMarvex({"render", "delay", "demo.wav", "--rate", "22050", "--write-input", "input.wav"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData input = readAudio(dir / "input.wav");
    const AudioData out = readAudio(dir / "demo.wav");
    EXPECT_EQ(input.rate, 22050);
    EXPECT_EQ(input.frames(), 8u * 22050u);
    EXPECT_EQ(out.frames(), 10u * 22050u);  // 2 s of tail by default
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // The last second is the delay's echo of the input's last half second.
    double tailEnergy = 0.0;
    for (std::size_t i = 9u * 22050u; i < out.frames(); ++i) tailEnergy += std::abs(out.at(i, 0));
    EXPECT_GT(tailEnergy, 0.0);
}

}  // namespace
