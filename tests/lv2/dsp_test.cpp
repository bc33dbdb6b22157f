// The bundle's DSP library, loaded as an LV2 host loads it: the same sound as
// the effect driven through its VST 2.x record (control changes included),
// and the safety a careless host needs.
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lv2_test_support.h"
#include "signal_support.h"

using namespace lv2test;
using signal_support::noise;
using signal_support::sine;

namespace {

// An empty feature list: only the null terminator.
const LV2_Feature* const kNoFeatures[] = {nullptr};

class Lv2Dsp : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << dlerror();
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(module.symbol("lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        // The library describes exactly one plug-in, at index 0.
        EXPECT_EQ(entry(1), nullptr);
        EXPECT_STREQ(descriptor->URI, lv2PluginFacts().uri);
        reference = makeEffect();
        ASSERT_TRUE(reference);
        // The port layout is built from the reference effect's own tables, the same ones the
        // bundle is described from.
        layout = std::make_unique<PortLayout>(reference->parameters(), reference->readings());
        // One float per port. The audio slots are never connected; control and reading ports point
        // into this array.
        controls.assign(layout->portCount(), 0.0f);
        // Each input at its default: the value the effect starts with.
        for (std::uint32_t i = 0; i < layout->controlInputCount(); ++i) {
            const std::uint32_t port = PortLayout::kAudioPorts + i;
            // Each default is the reference's starting parameter, converted to a port value.
            controls[port] = portValue(*layout->parameterRowAt(port), reference->getParameter(layout->parameterAt(port)));
        }
    }
    void TearDown() override {
        if (instance) descriptor->cleanup(instance);
    }

    // A new instance replaces any earlier one, which is cleaned up first. It gets a bundle path
    // that does not exist and no features.
    LV2_Handle instantiate(double rate) {
        if (instance) descriptor->cleanup(instance);
        instance = descriptor->instantiate(descriptor, rate, "/nonexistent/", kNoFeatures);
        return instance;
    }
    void connectAll(float* inL, float* inR, float* outL, float* outR) {
        float* audio[] = {inL, inR, outL, outR};
        // Control ports are connected from the last port down to kAudioPorts; p-- > kAudioPorts
        // ends after kAudioPorts itself.
        for (std::uint32_t p = layout->portCount(); p-- > PortLayout::kAudioPorts;)
            descriptor->connect_port(instance, p, &controls[p]);
        for (std::uint32_t p = 0; p < PortLayout::kAudioPorts; ++p) descriptor->connect_port(instance, p, audio[p]);
    }

    Module module{LV2_DSP_PATH};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::unique_ptr<BankedEffect> reference;
    std::unique_ptr<PortLayout> layout;
    std::vector<float> controls;
};

bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

TEST_F(Lv2Dsp, SoundsAsTheVstRecordWithEachControlChangeAppliedBeforeItsBlock) {
    constexpr double kRate = 48000.0;
    constexpr std::size_t kFrames = 24000;
    const std::vector<float> left = noise(kFrames, 7), right = sine(kFrames, 330.0);
    std::vector<float> outL(kFrames), outR(kFrames), refL(kFrames), refR(kFrames);

    AEffect* record = reference->getAeffect();
    record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    // The record is opened at the same rate and switched on before the first block.
    record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
    ASSERT_TRUE(instantiate(kRate));
    // Audio ports start out null. Real buffers are connected before each run below.
    connectAll(nullptr, nullptr, nullptr, nullptr);
    descriptor->activate(instance);

    // Odd block sizes; every third block moves one control (in turn) to a
    // new value, as automation would.
    std::size_t done = 0;
    for (int block = 0; done < kFrames; ++block) {
        // Block sizes cycle through 97, 308, 519, 730 and 941, and the last block is cut to
        // whatever remains.
        const std::size_t n = std::min<std::size_t>(kFrames - done, 97 + static_cast<std::size_t>(block % 5) * 211);
        if (block % 3 == 2 && layout->controlInputCount() > 0) {
            // Blocks 2, 5, 8, … each move control 0, 1, 2, … in turn, wrapping after the last
            // control.
            const std::uint32_t port = PortLayout::kAudioPorts + static_cast<std::uint32_t>(block / 3) % layout->controlInputCount();
            const ParameterInfo& row = *layout->parameterRowAt(port);
            // A port value is state, not an event: a host that writes the
            // value a port already holds changes nothing, so each change
            // here is to a new value.
            const float before = normalizedValue(row, controls[port]);
            // A switch flips between 0 and 1. Any other control takes 0.15 to 0.75 in steps of
            // 0.1, by block number.
            float normalized = row.kind == ParameterKind::Switch ? 1.0f - before : 0.15f + 0.1f * static_cast<float>(block % 7);
            if (normalized == before) normalized += 0.05f;
            controls[port] = portValue(row, normalized);
            // The record gets the port value mapped back to normalized, so both sides apply the
            // very same float.
            record->setParameter(record, layout->parameterAt(port), normalizedValue(row, controls[port]));
        }
        // The VST call takes non-const float pointers.
        float* in[] = {const_cast<float*>(left.data() + done), const_cast<float*>(right.data() + done)};
        float* ref[] = {refL.data() + done, refR.data() + done};
        record->processReplacing(record, in, ref, static_cast<VstInt32>(n));
        // The audio ports are reconnected to this block's slice before each run, matching the
        // frames the record just processed.
        descriptor->connect_port(instance, PortLayout::kLeftIn, in[0]);
        descriptor->connect_port(instance, PortLayout::kRightIn, in[1]);
        descriptor->connect_port(instance, PortLayout::kLeftOut, outL.data() + done);
        descriptor->connect_port(instance, PortLayout::kRightOut, outR.data() + done);
        descriptor->run(instance, static_cast<std::uint32_t>(n));
        done += n;
    }
    for (std::size_t i = 0; i < kFrames; ++i) {
        // Outputs are compared exactly, with no tolerance.
        ASSERT_EQ(outL[i], refL[i]) << "left, frame " << i;
        ASSERT_EQ(outR[i], refR[i]) << "right, frame " << i;
    }
    // The readings reach their output ports as the effect reports them.
    for (std::uint32_t p = layout->firstReadingPort(); p < layout->portCount(); ++p)
        EXPECT_EQ(controls[p], record->getParameter(record, layout->readingAt(p)->index)) << layout->readingAt(p)->name;
    descriptor->deactivate(instance);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    // release() gives up ownership without deleting, so the unique_ptr does not delete the effect
    // a second time.
    reference.release();  // effClose deleted it
}

TEST_F(Lv2Dsp, ReactivatedItStartsAgainFromSilence) {
    const std::vector<float> in = noise(4096, 3);
    std::vector<float> first(in.size()), second(in.size()), right(in.size());
    ASSERT_TRUE(instantiate(44100.0));
    std::vector<float> input = in;
    // One buffer feeds both inputs, and the right output goes to a scratch buffer.
    connectAll(input.data(), input.data(), first.data(), right.data());
    descriptor->activate(instance);
    descriptor->run(instance, static_cast<std::uint32_t>(in.size()));
    descriptor->deactivate(instance);
    // Only the left output is moved to a new buffer; every other port keeps its earlier
    // connection.
    descriptor->connect_port(instance, PortLayout::kLeftOut, second.data());
    descriptor->activate(instance);
    descriptor->run(instance, static_cast<std::uint32_t>(in.size()));
    // The second run after reactivation must match the first, sample for sample.
    EXPECT_EQ(first, second);
}

TEST_F(Lv2Dsp, CarelessHostsNeitherCrashItNorPoisonIt) {
    // A zero or NaN rate yields no instance.
    EXPECT_EQ(instantiate(0.0), nullptr);
    EXPECT_EQ(instantiate(std::numeric_limits<double>::quiet_NaN()), nullptr);
    for (double rate : {8000.0, 22050.0, 768000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(instantiate(rate));
        // Nothing connected yet: no port is touched.
        descriptor->activate(instance);
        descriptor->run(instance, 0);
        descriptor->run(instance, 3000);

        std::vector<float> in(2500), outL(2500), outR(2500);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? 1e30f : -1e30f);
        // Controls out of range and NaN: the record's entry clamps and drops them.
        for (std::uint32_t p = PortLayout::kAudioPorts; p < layout->firstReadingPort(); ++p)
            controls[p] = p % 2 ? std::numeric_limits<float>::quiet_NaN() : 1e9f;
        // The right input and right output stay null for this run.
        connectAll(in.data(), nullptr, outL.data(), nullptr);  // the right side left unconnected
        descriptor->run(instance, static_cast<std::uint32_t>(in.size()));
        // The left output stays finite despite the input and controls.
        EXPECT_TRUE(allFinite(outL));
        // The readings written by this run stay finite too.
        for (std::uint32_t p = layout->firstReadingPort(); p < layout->portCount(); ++p)
            EXPECT_TRUE(std::isfinite(controls[p])) << layout->readingAt(p)->name;

        // Back to sane input and controls: the output is sound again.
        const std::vector<float> tone = sine(in.size(), 440.0);
        // Forty blocks of a 440 Hz tone with every control back at its default.
        for (int round = 0; round < 40; ++round) {
            std::copy(tone.begin(), tone.end(), in.begin());
            for (std::uint32_t p = PortLayout::kAudioPorts; p < layout->firstReadingPort(); ++p)
                controls[p] = portValue(*layout->parameterRowAt(p), reference->getParameter(layout->parameterAt(p)));
            connectAll(in.data(), in.data(), outL.data(), outR.data());
            descriptor->run(instance, static_cast<std::uint32_t>(in.size()));
        }
        EXPECT_TRUE(allFinite(outL));
        EXPECT_TRUE(allFinite(outR));
        // Deactivated before the next rate's instantiate cleans this instance up.
        descriptor->deactivate(instance);
    }
}
