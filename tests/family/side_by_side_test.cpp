// All plug-ins load into one process at once and keep to themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "family_support.h"
#include "plugin_host.h"

namespace {

// render plays a sine of amplitude 0.5 into both inputs in blocks of at most 512 frames and
// returns the left output followed by the right as one vector. The test opens every built plug-in
// in one process, with two instances each, and pushes every parameter of the first instances to
// 0.9. It then requires each second instance to render exactly what a new instance renders when
// created from a library opened again.
std::vector<float> render(const PluginInstance& p, int frames) {
    std::vector<float> in(static_cast<std::size_t>(frames)), outL(in.size()), outR(in.size());
    for (int i = 0; i < frames; ++i) in[static_cast<std::size_t>(i)] = std::sin(0.05f * static_cast<float>(i)) * 0.5f;
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // The last block is shortened by std::min when frames is not a multiple of 512.
    for (int start = 0; start < frames; start += 512) {
        float* bi[2] = {ins[0] + start, ins[1] + start};
        float* bo[2] = {outs[0] + start, outs[1] + start};
        p.processReplacing(bi, bo, std::min(512, frames - start));
    }
    // Appending the right channel to the left lets a single vector comparison cover both.
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

TEST(SideBySide, EveryPluginLoadsWithTheOthersAndStaysIndependent) {
    std::vector<std::unique_ptr<PluginLibrary>> libraries;
    std::vector<std::unique_ptr<PluginInstance>> first, second;
    for (const std::string& path : builtPlugins()) {
        std::string error;
        libraries.push_back(PluginLibrary::open(path, error));
        ASSERT_TRUE(libraries.back()) << error;
        first.push_back(PluginInstance::create(*libraries.back(), error));
        second.push_back(PluginInstance::create(*libraries.back(), error));
        ASSERT_TRUE(first.back() && second.back()) << error;
        first.back()->start(44100.0f, 512);
        second.back()->start(44100.0f, 512);
    }
    // Change the first instance of each: the second must still sound like a fresh one.
    for (auto& p : first)
        for (int i = 0; i < p->numParams(); ++i) p->setParameter(i, 0.9f);
    std::vector<std::vector<float>> reference;
    for (const std::string& path : builtPlugins()) {
        std::string error;
        // This second open of the same path provides an untouched instance whose output is the
        // reference.
        auto lib = PluginLibrary::open(path, error);
        auto fresh = PluginInstance::create(*lib, error);
        fresh->start(44100.0f, 512);
        reference.push_back(render(*fresh, 8192));
    }
    for (std::size_t k = 0; k < second.size(); ++k) {
        (void)render(*first[k], 8192);
        // The comparison is exact, sample for sample, so even a tiny leak between instances fails
        // it.
        EXPECT_EQ(render(*second[k], 8192), reference[k]) << builtPlugins()[k];
    }
}

}  // namespace
