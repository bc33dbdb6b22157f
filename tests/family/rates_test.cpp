// Every plug-in at every rate a host may run it at, from 8 kHz to 768 kHz:
// each factory program, alone and with any one parameter at an end or in the
// middle, gives finite output within a bound its design guarantees, and a
// change of rate forgets the signal of the old rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "family_support.h"
#include "plugin_host.h"

namespace {

constexpr float kRates[] = {8000.0f, 11025.0f, 22050.0f, 44100.0f, 96000.0f, 384000.0f, 768000.0f};
constexpr float kInputPeak = 0.5f;  // test noise stays within this
constexpr int kBlock = 512;

struct Setting {
    int index;
    float value;
};

// What each plug-in's design promises for input within kInputPeak, and the
// setting its rate-change check runs with.
struct Member {
    std::string name;
    // The loudest output any setting may give. Reverb, from the peak gains
    // of its stages: the combs (each 1 / (1 - 0.98) at most, its impulse
    // response being positive; eight of them on 0.03 x the input) feed four
    // all-passes (3 each) and two shelves (at most 10.9 and 19.2 at +20 dB);
    // the wet gain doubles and the balance may add both sides:
    // 2 x (2 x 12 x 81 x 210 + 1) = 816500 times the input. Flanger: the loop
    // gain stays below 0.99 and the interpolation never amplifies a tone, so
    // the wet signal stays within 100 times the input; the pan may add both
    // sides and the gain is at most 11. Chorus: no feedback, the interpolation
    // weighs at most 1.25 times the input, the pan doubles and the gain is 11.
    // Delay: an echo never gains (feedback and cross-mix at most 1), so in a
    // run of T seconds with a delay of at least half a second (program 0)
    // the ring holds at most 2T + 1 passes of the input; with the output's dry
    // part, 2T + 2 times the input, times the resonant filter's peak gain
    // (below 1.75 at any coefficient). Compressor: gain at most 1 before the
    // make-up gain of 11.
    float bound;
    // The largest output step per input step a factory program may give for a
    // smooth input. The reverb and the delay are linear: a step obeys the
    // level bound, which for the delay's programs (level 0.75, feedback 0.2)
    // is 0.75 / (1 - 0.2). A modulated read moves by at most as many input
    // steps as its delay moves per sample (a 10 Hz sweep; the LFO table's own
    // step, up to 2.6 samples for the chorus at 384 kHz, 0.37 for the
    // flanger), plus a quarter for the interpolation; the pan doubles, and the
    // flanger's programs keep a tone within 10 times the input (feedback at
    // most 0.9): chorus 2 x 1.25 x (1 + 0.55 + 2.6), flanger
    // 2 x 1.25 x 10 x (1 + 0.08 + 0.37). The compressor's gain is at most 1
    // and, with its programs' 50 ms attack and 0.25 threshold, moves by no
    // more than 3.7 input steps' worth per sample.
    float stepBound;
    double runSeconds;         // long enough for the slowest program to reach its limits
    std::vector<Setting> tailSetting;  // on top of program 0, for the rate-change check
    double tailSeconds;        // after which that setting has rung out below -120 dB
};

const std::vector<Member>& family() {
    static const std::vector<Member> members = {
        // Room size 0 keeps the tail short; shelves in use, so their memories count.
        {"MarvexVerb", 816500.0f * kInputPeak, 816500.0f, 0.15, {{2, 0.0f}, {6, 0.6f}, {9, 0.4f}}, 2.0},
        // Xtreme Flanger's LFO reaches its trough after 1.07 s.
        {"MarvexFlanger", 11.0f * 2.0f * 100.0f * kInputPeak, 36.0f, 1.2, {}, 0.1},
        {"MarvexChorus", 11.0f * 2.0f * 1.25f * kInputPeak, 10.4f, 0.25, {}, 0.1},
        // No feedback: the last echo leaves the one-second ring after it.
        {"marvexdelay", 1.75f * (2.0f * 2.0f + 2.0f) * kInputPeak, 0.94f, 2.0, {{2, 0.0f}, {3, 0.0f}}, 1.0},
        {"MarvexCompressor", 11.0f * kInputPeak * 1.0001f, 4.7f, 0.25, {}, 0.0},
    };
    return members;
}

const Member* memberFor(const std::string& path) {
    const std::string name = pluginTestName(path);
    for (const Member& m : family())
        if (m.name == name) return &m;
    return nullptr;
}

class Noise {
public:
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * kInputPeak;
    }

private:
    std::uint32_t seed = 12345;
};

struct Buffers {
    std::vector<float> inL = std::vector<float>(kBlock), inR = inL, outL = inL, outR = inL;
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
};

// Runs noise (or silence) for the given time; answers the loudest output
// sample, infinity for a non-finite one.
float run(const PluginInstance& p, float rate, double seconds, Noise* noise, Buffers& b) {
    float loudest = 0.0f;
    const auto frames = static_cast<long>(seconds * rate);
    for (long done = 0; done < frames; done += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            b.inL[static_cast<std::size_t>(i)] = noise ? noise->next() : 0.0f;
            b.inR[static_cast<std::size_t>(i)] = noise ? noise->next() : 0.0f;
        }
        p.processReplacing(b.ins, b.outs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            for (float v : {b.outL[static_cast<std::size_t>(i)], b.outR[static_cast<std::size_t>(i)]}) {
                const float a = std::fabs(v);
                loudest = std::isfinite(a) ? std::max(loudest, a) : INFINITY;
            }
        }
    }
    return loudest;
}

// The factory programs, leaving out any that holds the same values as an
// earlier one.
std::vector<int> distinctPrograms(const PluginInstance& p) {
    std::vector<int> programs;
    std::vector<std::vector<float>> seen;
    for (int program = 0; program < p.numPrograms(); ++program) {
        p.setProgram(program);
        std::vector<float> values;
        for (int index = 0; index < p.numParams(); ++index) values.push_back(p.getParameter(index));
        if (std::find(seen.begin(), seen.end(), values) != seen.end()) continue;
        seen.push_back(values);
        programs.push_back(program);
    }
    return programs;
}

class AtEveryRate : public ::testing::TestWithParam<std::string> {};

TEST_P(AtEveryRate, EveryProgramAndParameterStaysFiniteAndWithinTheDesignBound) {
    const Member* member = memberFor(GetParam());
    ASSERT_TRUE(member) << "no bound for " << GetParam();
    std::string error;
    auto library = PluginLibrary::open(GetParam(), error);
    ASSERT_TRUE(library) << error;
    auto probe = PluginInstance::create(*library, error);
    ASSERT_TRUE(probe) << error;

    // Each factory program as it is and with each parameter pushed to 1, and
    // each parameter at 0 and 0.5 from program 0.
    struct Case {
        int program;
        Setting setting;
    };
    std::vector<Case> cases;
    for (int program : distinctPrograms(*probe)) {
        cases.push_back({program, {-1, 0.0f}});
        for (int index = 0; index < probe->numParams(); ++index) cases.push_back({program, {index, 1.0f}});
    }
    for (int index = 0; index < probe->numParams(); ++index)
        for (float v : {0.0f, 0.5f}) cases.push_back({0, {index, v}});

    Buffers buffers;
    for (float rate : kRates) {
        for (const Case& c : cases) {
            auto p = PluginInstance::create(*library, error);
            ASSERT_TRUE(p) << error;
            p->start(rate, kBlock);
            p->setProgram(c.program);
            if (c.setting.index >= 0) p->setParameter(c.setting.index, c.setting.value);
            Noise noise;
            const float loudest = run(*p, rate, member->runSeconds, &noise, buffers);
            ASSERT_LE(loudest, member->bound)
                << rate << " Hz, program " << c.program << ", parameter " << c.setting.index << " at "
                << c.setting.value;
        }
    }
}

TEST_P(AtEveryRate, EveryProgramPassesASmoothInputWithoutJumps) {
    // A read that strays across a delay line's write position mixes the
    // newest samples with ones a whole line old: a jump no level check sees.
    const Member* member = memberFor(GetParam());
    ASSERT_TRUE(member) << "no bound for " << GetParam();
    std::string error;
    auto library = PluginLibrary::open(GetParam(), error);
    ASSERT_TRUE(library) << error;
    auto probe = PluginInstance::create(*library, error);
    ASSERT_TRUE(probe) << error;

    constexpr double kHz = 25.0;
    Buffers b;
    for (float rate : kRates) {
        const float inputStep = kInputPeak * static_cast<float>(2.0 * M_PI * kHz / rate);
        for (int program : distinctPrograms(*probe)) {
            auto p = PluginInstance::create(*library, error);
            ASSERT_TRUE(p) << error;
            p->start(rate, kBlock);
            p->setProgram(program);
            float previousL = 0.0f, previousR = 0.0f, largestStep = 0.0f;
            const auto frames = static_cast<long>(member->runSeconds * rate);
            for (long done = 0; done < frames; done += kBlock) {
                for (int i = 0; i < kBlock; ++i) {
                    const double t = static_cast<double>(done + i) / rate;
                    b.inL[static_cast<std::size_t>(i)] = b.inR[static_cast<std::size_t>(i)] =
                        kInputPeak * static_cast<float>(std::sin(2.0 * M_PI * kHz * t));
                }
                p->processReplacing(b.ins, b.outs, kBlock);
                for (std::size_t i = 0; i < static_cast<std::size_t>(kBlock); ++i) {
                    largestStep = std::max({largestStep, std::fabs(b.outL[i] - previousL), std::fabs(b.outR[i] - previousR)});
                    previousL = b.outL[i];
                    previousR = b.outR[i];
                }
            }
            EXPECT_LE(largestStep, member->stepBound * inputStep) << rate << " Hz, program " << program;
        }
    }
}

TEST_P(AtEveryRate, ARateChangeLeavesNothingOfTheOldSignalAfterTheLongestTail) {
    const Member* member = memberFor(GetParam());
    ASSERT_TRUE(member) << "no setting for " << GetParam();
    std::string error;
    auto library = PluginLibrary::open(GetParam(), error);
    ASSERT_TRUE(library) << error;

    // Signal at the first rate; the second runs silence for the longest tail;
    // at the third nothing may sound. The ring of a long rate kept through a
    // short one, or a filter memory poisoned at a low rate, would.
    const float changes[][3] = {
        {384000.0f, 44100.0f, 384000.0f}, {11025.0f, 44100.0f, 11025.0f}, {48000.0f, 8000.0f, 768000.0f},
        {768000.0f, 22050.0f, 96000.0f},
    };
    Buffers buffers;
    for (const auto& rates : changes) {
        auto p = PluginInstance::create(*library, error);
        ASSERT_TRUE(p) << error;
        p->start(rates[0], kBlock);
        for (const Setting& s : member->tailSetting) p->setParameter(s.index, s.value);
        Noise noise;
        run(*p, rates[0], 1.0, &noise, buffers);  // fills even the longest ring
        for (int step = 1; step < 3; ++step) {
            p->stop();
            p->setSampleRate(rates[step]);
            p->resume();
            const float loudest = run(*p, rates[step], step == 1 ? member->tailSeconds : 0.25, nullptr, buffers);
            if (step == 2) {
                EXPECT_LT(loudest, 1e-6f) << rates[0] << " -> " << rates[1] << " -> " << rates[2] << " Hz";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, AtEveryRate, ::testing::ValuesIn(builtPlugins()),
                         [](const auto& testInfo) { return pluginTestName(testInfo.param); });

}  // namespace
