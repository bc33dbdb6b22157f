// Feeds random sequences of host calls into one plug-in library: dispatcher
// opcodes with random arguments, parameter values (NaN and infinities among
// them), program changes, rate changes and process calls of random sizes with
// random input. Aborts when a plug-in writes a non-finite sample, so a poisoned
// state counts as a crash. The library is named by MARVEX_FUZZ_PLUGIN.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "plugin_host.h"

namespace {

constexpr int kMaxFrames = 4096;

const PluginLibrary& library() {
    static std::unique_ptr<PluginLibrary> lib = [] {
        const char* path = std::getenv("MARVEX_FUZZ_PLUGIN");
        std::string error;
        auto opened = path ? PluginLibrary::open(path, error) : nullptr;
        if (!opened) {
            std::fprintf(stderr, "set MARVEX_FUZZ_PLUGIN to a plug-in library (%s)\n", error.c_str());
            std::abort();
        }
        return opened;
    }();
    return *lib;
}

float anyFloat(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return in.ConsumeFloatingPoint<float>();
        case 4: return std::numeric_limits<float>::denorm_min();
        default: return in.ConsumeFloatingPointInRange<float>(-1.5f, 1.5f);
    }
}

// Opcodes safe to call with a zeroed scratch buffer as the pointer. The editor
// requests (13 to 21, 59 to 61) need a window and effClose ends the instance.
bool fuzzableOpcode(VstInt32 op) {
    return op != effClose && !(op >= effEditGetRect && op <= effEditSleep) &&
           !(op >= effEditKeyDown && op <= effSetEditKnobMode);
}

struct Buffers {
    std::vector<float> in[2], out[2];
    Buffers() {
        for (auto* v : {&in[0], &in[1], &out[0], &out[1]}) v->assign(kMaxFrames, 0.0f);
    }
};

void checkFinite(const Buffers& b, int frames) {
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(b.out[c][i])) {
                std::fprintf(stderr, "non-finite output at channel %d frame %d\n", c, i);
                std::abort();
            }
}

void processCall(const PluginInstance& p, FuzzedDataProvider& in, Buffers& b) {
    const int frames = in.ConsumeIntegralInRange(-4, kMaxFrames);
    const bool replacing = in.ConsumeBool();
    const bool inPlace = in.ConsumeBool();
    const int bad = in.ConsumeIntegralInRange(0, 3);  // 0: some non-finite input
    const int n = std::max(frames, 0);
    for (int c = 0; c < 2; ++c) {
        const float gain = in.ConsumeFloatingPointInRange<float>(0.0f, 2.0f);
        const unsigned seed = in.ConsumeIntegral<unsigned>();
        for (int i = 0; i < n; ++i) {
            const unsigned h = (seed + static_cast<unsigned>(i)) * 2654435761u;
            b.in[c][i] = gain * (static_cast<float>(h >> 8) / 8388608.0f - 1.0f);
        }
        if (bad == 0 && n > 0) b.in[c][static_cast<std::size_t>(seed) % n] = anyFloat(in);
        std::fill(b.out[c].begin(), b.out[c].begin() + n, 0.0f);
    }
    float* ins[2] = {b.in[0].data(), b.in[1].data()};
    float* outs[2] = {b.out[0].data(), b.out[1].data()};
    if (inPlace) {
        for (int c = 0; c < 2; ++c) std::copy(b.in[c].begin(), b.in[c].begin() + n, b.out[c].begin());
        ins[0] = outs[0];
        ins[1] = outs[1];
    }
    if (replacing)
        p.processReplacing(ins, outs, frames);
    else
        p.processAccumulating(ins, outs, frames);
    // Non-finite input may legitimately pass through an in-place accumulate; otherwise outputs must be finite.
    if (!(inPlace && !replacing)) checkFinite(b, n);
}

void dispatcherCall(const PluginInstance& p, FuzzedDataProvider& in) {
    const VstInt32 op = in.ConsumeIntegralInRange<VstInt32>(-3, 80);
    if (!fuzzableOpcode(op)) return;
    char scratch[512] = {};
    const std::string text = in.ConsumeRandomLengthString(300);
    std::memcpy(scratch, text.data(), std::min(text.size(), sizeof scratch - 1));
    const VstInt32 index = in.ConsumeIntegralInRange<VstInt32>(-2, 40);
    const VstIntPtr value = in.ConsumeIntegralInRange<VstIntPtr>(-2, 100000);
    const float opt = op == effSetSampleRate || op == effSetBlockSizeAndSampleRate
                          ? in.ConsumeFloatingPointInRange<float>(-1000.0f, 400000.0f)
                          : anyFloat(in);
    p.dispatch(op, index, value, in.ConsumeBool() ? scratch : nullptr, opt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string error;
    auto p = PluginInstance::create(library(), error);
    if (!p) std::abort();
    static Buffers buffers;
    p->start(44100.0f, 512);
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
            case 0: dispatcherCall(*p, in); break;
            case 1: p->setParameter(in.ConsumeIntegralInRange(-2, p->numParams() + 30), anyFloat(in)); break;
            case 2: (void)p->getParameter(in.ConsumeIntegralInRange(-2, p->numParams() + 30)); break;
            case 3: p->dispatch(effSetProgram, 0, in.ConsumeIntegralInRange(-2, p->numPrograms() + 2)); break;
            case 4: p->dispatch(effSetSampleRate, 0, 0, nullptr, in.ConsumeFloatingPointInRange<float>(-10.0f, 1e6f)); break;
            default: processCall(*p, in, buffers); break;
        }
    }
    p->stop();
    return 0;
}
