// One thread processes while another automates parameters, switches programs,
// changes the rate and reads meters, as hosts do. Under ThreadSanitizer this is
// the race check; in a plain build it must simply not crash or go non-finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "family_support.h"
#include "plugin_host.h"

namespace {

class Threads : public ::testing::TestWithParam<std::string> {};

TEST_P(Threads, ProcessingWhileTheHostAutomates) {
    std::string error;
    auto library = PluginLibrary::open(GetParam(), error);
    ASSERT_TRUE(library) << error;
    auto plugin = PluginInstance::create(*library, error);
    ASSERT_TRUE(plugin) << error;
    plugin->start(44100.0f, 256);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> in(256), outL(256), outR(256);
        unsigned seed = 1;
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        while (!stop.load()) {
            for (float& s : in) s = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 9) / 8388608.0f - 1.0f;
            plugin->processReplacing(ins, outs, 256);
            ++blocks;
            for (int i = 0; i < 256; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) finite = false;
        }
    });

    const int params = plugin->numParams(), programs = plugin->numPrograms();
    // Keep automating until the audio thread has been busy alongside for a while.
    for (int round = 0; round < 300 || blocks.load() < 400; ++round) {
        plugin->setParameter(round % params, static_cast<float>(round % 7) / 6.0f);
        for (int reading = 0; reading < 32; ++reading) (void)plugin->getParameter(reading);
        (void)plugin->paramDisplay(round % params);
        if (round % 10 == 0) plugin->setProgram((round / 10) % programs);
        if (round % 50 == 25) plugin->dispatch(effSetSampleRate, 0, 0, nullptr, round % 100 == 25 ? 96000.0f : 44100.0f);
        if (round % 75 == 0) {
            plugin->stop();
            plugin->dispatch(effMainsChanged, 0, 1);
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

INSTANTIATE_TEST_SUITE_P(Plugins, Threads, ::testing::ValuesIn(builtPlugins()),
                         [](const auto& testInfo) { return pluginTestName(testInfo.param); });

}  // namespace
