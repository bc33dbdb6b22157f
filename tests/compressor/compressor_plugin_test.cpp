// The built MarvexCompressor.so, loaded and driven the way a host does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace {

// Members initialize in declaration order, so error exists before open writes into it and library
// exists before create uses it; if open fails, plugin stays null and error holds the text that
// ASSERT_TRUE prints.
struct Loaded {
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(PLUGIN_PATH, error);
    std::unique_ptr<PluginInstance> plugin = library ? PluginInstance::create(*library, error) : nullptr;
};

// Power in decibels, 10 times log10 of the mean square over [from, to); a full-scale sine reads
// about -3 dB. from must be below to. Subtracting the input's value from the output's gives the
// gain.
double rmsDb(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from));
}

}  // namespace

TEST(CompressorLibrary, IdentityProgramsAndParameters) {
    Loaded host;
    ASSERT_TRUE(host.plugin) << host.error;
    const PluginInstance& p = *host.plugin;
    EXPECT_EQ(uniqueIdText(p.effect()->uniqueID), "CPMs");
    EXPECT_EQ(p.effect()->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(p.numPrograms(), 10);
    EXPECT_EQ(p.numParams(), 7);
    EXPECT_EQ(p.numInputs(), 2);
    EXPECT_EQ(p.numOutputs(), 2);
    EXPECT_EQ(p.effectName(), "Marvex Compressor");
    EXPECT_EQ(p.productString(), "MCompressor");
    EXPECT_EQ(p.vendorString(), "Brenmoor");
    char events[] = "receiveVstEvents";
    // By the VST can-do convention, -1 means the plugin declines event input.
    EXPECT_EQ(p.dispatch(effCanDo, 0, 0, events), -1);
    for (int i = 0; i < 10; ++i) {
        char expected[32];
        // %02d with i + 1 gives "Basic Compressor 01" up to "Basic Compressor 10".
        std::snprintf(expected, sizeof expected, "Basic Compressor %02d", i + 1);
        EXPECT_EQ(p.programNameIndexed(i), expected);
    }
    const char* names[] = {"Attack", "Release", "Thresh", "Ratio L", "Ratio R", "Master", "Mono"};
    const char* displays[] = {"50", "1000", "-15.7", "3.57", "3.57", "0.0", "off"};
    const char* labels[] = {"ms", "ms", "", "", "", "", ""};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p.paramName(i), names[i]);
        EXPECT_EQ(p.paramDisplay(i), displays[i]);
        EXPECT_EQ(p.paramLabel(i), labels[i]);
    }
    // Index 7 is one past the seven parameters and yields an empty name.
    EXPECT_EQ(p.paramName(7), "");
}

TEST(CompressorLibrary, LoudPassageIsCompressedQuietPassageIsNot) {
    // A fresh Loaded per rate, so no envelope state carries from one rate into the next.
    for (float rate : {44100.0f, 96000.0f}) {
        Loaded host;
        ASSERT_TRUE(host.plugin) << host.error;
        host.plugin->start(rate, 512);
        // Two seconds of a 440 Hz tone at -30 dBFS, then two at -3 dBFS, in
        // blocks of 512 through the factory program.
        const std::size_t second = static_cast<std::size_t>(rate);
        std::vector<float> in(4 * second), out(in.size()), outR(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(std::pow(10.0, (i < 2 * second ? -30.0 : -3.0) / 20.0) *
                                       std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
        for (std::size_t pos = 0; pos < in.size(); pos += 512) {
            // The same left buffer feeds both inputs, so identical left and right outputs are
            // expected at the check below.
            float* ins[2] = {&in[pos], &in[pos]};
            float* outs[2] = {&out[pos], &outR[pos]};
            // min shortens the last block: at 44100 Hz, 176400 frames are 344 full blocks plus
            // 272; at 96000 Hz, 384000 divides into 750 blocks exactly.
            host.plugin->processReplacing(ins, outs, static_cast<int>(std::min<std::size_t>(512, in.size() - pos)));
        }
        EXPECT_EQ(out, outR);
        // Only the second second of each passage is measured, so the attack and release settling
        // after the level jump is left out.
        const double quiet = rmsDb(out, second, 2 * second) - rmsDb(in, second, 2 * second);
        const double loud = rmsDb(out, 3 * second, 4 * second) - rmsDb(in, 3 * second, 4 * second);
        std::printf("  %.0f Hz: -30 dBFS passage %+.2f dB, -3 dBFS passage %+.2f dB (gain meter %.3f)\n",
                    static_cast<double>(rate), quiet, loud, static_cast<double>(host.plugin->getParameter(16)));
        EXPECT_NEAR(quiet, 0.0, 0.01);
        EXPECT_LT(loud, -6.0);
        // Reading 16 is the one printed as the gain meter; below 0.9 means gain reduction was
        // still applied at the end of the loud passage.
        EXPECT_LT(host.plugin->getParameter(16), 0.9f);
        EXPECT_GT(host.plugin->getParameter(12), 0.9f);
    }
}
