// A block of samples no signal has must not poison any program of any plug-in:
// afterwards, ordinary input gives finite output again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "family_support.h"
#include "plugin_host.h"

namespace {

// Gives every factory program of each built plug-in one block that cycles through NaN, both
// infinities and ±3e38, then 200 blocks of pseudo-random noise. It then requires the last block's
// output and the first 32 parameter readings to be finite. Each program gets a new instance, so a
// poisoned state cannot carry from one program to the next; the probe instance only supplies the
// program count.
class BadAudio : public ::testing::TestWithParam<std::string> {};

TEST_P(BadAudio, EveryProgramRecoversFromNonFiniteAndHugeSamples) {
    std::string error;
    auto library = PluginLibrary::open(GetParam(), error);
    ASSERT_TRUE(library) << error;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f};
    constexpr int kBlock = 512;
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
    // Both input channels read the same buffer, so the bad samples reach left and right alike.
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};

    auto probe = PluginInstance::create(*library, error);
    ASSERT_TRUE(probe) << error;
    for (int program = 0; program < probe->numPrograms(); ++program) {
        auto p = PluginInstance::create(*library, error);
        p->start(44100.0f, kBlock);
        p->setProgram(program);
        // i % 5 repeats the five bad values across the whole block.
        for (int i = 0; i < kBlock; ++i) in[static_cast<std::size_t>(i)] = bad[i % 5];
        p->processReplacing(ins, outs, kBlock);
        unsigned seed = 7;
        for (int block = 0; block < 200; ++block) {
            // A linear congruential generator seeded with 7, so every run feeds the same noise.
            for (float& s : in) s = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 9) / 8388608.0f - 1.0f;
            p->processReplacing(ins, outs, kBlock);
        }
        // Only the final block is checked, after 200 blocks of ordinary input have had time to
        // flush the bad samples.
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(outL[static_cast<std::size_t>(i)]) &&
                        std::isfinite(outR[static_cast<std::size_t>(i)]))
                << "program " << program << " frame " << i;
        for (int reading = 0; reading < 32; ++reading) ASSERT_TRUE(std::isfinite(p->getParameter(reading)));
    }
}

// Each test instance is named after the library file, for example BadAudio/MarvexVerb.
INSTANTIATE_TEST_SUITE_P(Plugins, BadAudio, ::testing::ValuesIn(builtPlugins()),
                         [](const auto& testInfo) { return pluginTestName(testInfo.param); });

}  // namespace
