// marvex render end to end: files through the real delay, checked sample by sample.
//
// The delay's ring holds two positions per frame (left and right interleaved),
// 2 x rate positions in all, so a delay value of 0.5 is half a second on the
// channel's own signal. Each echo is the previous one times the feedback, and
// the output is the echo times the level.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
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
    // Parameters by name (any case, surrounding spaces) and by index.
    const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav", "--format", "float", "--tail", "0",
                                     "--set", "Delay L=0.5", "--set", "1=0.5", "--set", "  fdbk l = 0.2", "--set",
                                     "3=0.2", "--set", "LEVEL L=0.75", "--set", " 5 =0.75", "--set", "Dry L=0", "--set",
                                     "12=0"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.rate, 44100);
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(out.frames(), 70000u);  // --tail 0: the output ends with the input
    expectOnly(out, 0, {{22050, 0.75f}, {44100, 0.15f}, {66150, 0.03f}});
    expectOnly(out, 1, {{22150, 0.375f}, {44200, 0.075f}, {66250, 0.015f}});
}

TEST_F(RenderTest, DelayTimeFollowsTheFileRateAndEveryAudibleEchoIsKept) {
    writeAudio(dir / "in48.wav", 48000, 2, kFloatWav, impulses(30000, 2, {{{0, 0}, 1.0f}, {{0, 1}, 1.0f}}));
    const RunResult run = runMarvex({"render", "delay", "in48.wav", "out48.wav", "--format", "float"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData out = readAudio(dir / "out48.wav");
    EXPECT_EQ(out.rate, 48000);
    // Factory program: 0.5 s of delay, feedback 0.2, level 0.75, no dry
    // signal. The input ends before the second echo; the tail keeps every
    // echo down to the seventh (-86 dBFS); the eighth (-100 dBFS) is below
    // the -90 dBFS line.
    std::map<std::size_t, float> echoes;
    float echo = 0.75f;
    for (std::size_t at = 24000; at <= 192000; at += 24000, echo *= 0.2f) echoes[at] = echo;
    expectOnly(out, 0, echoes);
    expectOnly(out, 1, echoes);
    // After the last audible echo, 200 ms of quiet plus the longest silence
    // the output came back from (the 23999 frames before the first echo).
    EXPECT_EQ(out.frames(), 168000u + 9600u + 23999u + 1u);
    EXPECT_NE(run.out.find("s of input and "), std::string::npos) << run.out;
}

TEST_F(RenderTest, TailWaitsForALateFirstEchoAndStopsAtItsCap) {
    // 0.1 s of input, over before the delay's first echo at 0.5 s.
    writeAudio(dir / "short.wav", 8000, 1, kFloatWav, impulses(800, 1, {{{0, 0}, 1.0f}}));
    RunResult run = runMarvex({"render", "delay", "short.wav", "a.wav", "--format", "float"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    AudioData out = readAudio(dir / "a.wav");
    ASSERT_GT(out.frames(), 4000u);
    EXPECT_NEAR(out.at(4000, 0), 0.75f, kTolerance);

    // Full feedback never dies away: the tail stops at 60 s and says so.
    run = runMarvex({"render", "delay", "short.wav", "b.wav", "--format", "float", "--set", "Fdbk L=1", "--set",
                     "Fdbk R=1"},
                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "b.wav").frames(), 800u + 60u * 8000u);
    EXPECT_NE(run.err.find("still above -90 dBFS after 60.00 s"), std::string::npos) << run.err;

    // A fixed tail is exactly that long.
    run = runMarvex({"render", "delay", "short.wav", "c.wav", "--tail", "0.25"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "c.wav").frames(), 800u + 2000u);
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
    const RunResult run =
        runMarvex({"render", "delay", "three.wav", "out.wav", "--format", "float", "--tail", "0"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("first two"), std::string::npos) << run.err;
    const AudioData out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    expectOnly(out, 0, {{22050, 0.75f}});
    expectOnly(out, 1, {{22060, 0.75f}});
}

TEST_F(RenderTest, ProgramIsSelectedBeforeParameters) {
    writeAudio(dir / "in.wav", 44100, 2, kFloatWav, impulses(23000, 2, {{{0, 0}, 1.0f}}));
    // By name (any case, surrounding spaces) or by index.
    for (const std::string program : {" basic DELAY 03 ", "2"}) {
        const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav", "--format", "float", "--tail", "0",
                                         "--force", "--set", "Level L=1", "--program", program},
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
    // FLAC holds no float samples: asked for explicitly, that is a usage error.
    const RunResult run = runMarvex({"render", "delay", "in16.wav", "c.flac", "--format", "float"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
}

TEST_F(RenderTest, DemoInputRendersWithTailAndCanBeSaved) {
    const RunResult run = runMarvex(
        {"render", "delay", "--demo", "demo.wav", "--rate", "22050", "--write-input", "input.wav"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData input = readAudio(dir / "input.wav");
    const AudioData out = readAudio(dir / "demo.wav");
    EXPECT_EQ(input.rate, 22050);
    EXPECT_EQ(input.frames(), 8u * 22050u);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // The tail carries the echoes of the input's end and stops once they are
    // below -90 dBFS.
    ASSERT_GT(out.frames(), 9u * 22050u);
    double tailEnergy = 0.0;
    for (std::size_t i = 8u * 22050u + 11025u; i < 9u * 22050u; ++i) tailEnergy += std::abs(out.at(i, 0));
    EXPECT_GT(tailEnergy, 0.0);
    for (std::size_t i = out.frames() - 4410u; i < out.frames(); ++i)
        ASSERT_LT(std::max(std::abs(out.at(i, 0)), std::abs(out.at(i, 1))), 3.2e-5f) << i;
}

TEST_F(RenderTest, OddInputIsReported) {
    // A header announcing 3 s over 0.17 s of data: rendered as far as it goes, and said so.
    writeAudio(dir / "full.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(2 * 3 * 44100, 0.25f));
    const auto bytes = std::filesystem::file_size(dir / "full.wav");
    std::filesystem::copy_file(dir / "full.wav", dir / "cut.wav");
    std::filesystem::resize_file(dir / "cut.wav", bytes - 4u * (3u * 44100u - 7497u));
    RunResult run = runMarvex({"render", "delay", "cut.wav", "out.wav", "--tail", "0"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 7497u);
    EXPECT_NE(run.err.find("cut.wav is cut short: its header announces 3.00 s but only 0.17 s"), std::string::npos)
        << run.err;
    run = runMarvex({"render", "delay", "full.wav", "full-out.wav", "--tail", "0"}, dir.path());
    EXPECT_EQ(run.err.find("cut short"), std::string::npos) << run.err;

    // Silence comes out as silence, not as a very small number of dBFS.
    writeAudio(dir / "silent.wav", 44100, 2, kFloatWav, std::vector<float>(2 * 4410, 0.0f));
    run = runMarvex({"render", "delay", "silent.wav", "silent-out.wav"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("peak -inf dBFS, RMS -inf dBFS"), std::string::npos) << run.out;

    // Rates marvex does not run plug-ins at are refused, not rendered at another rate.
    for (const int rate : {4000, 1000000}) {
        writeAudio(dir / "odd-rate.wav", rate, 2, kFloatWav, std::vector<float>(200, 0.0f));
        run = runMarvex({"render", "delay", "odd-rate.wav", "odd-out.wav"}, dir.path());
        EXPECT_EQ(run.status, 1) << rate;
        EXPECT_NE(run.err.find(std::to_string(rate) + " Hz; marvex runs plug-ins at 8000 to 768000 Hz"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "odd-out.wav"));
        std::filesystem::remove(dir / "odd-rate.wav");
    }
}

}  // namespace
