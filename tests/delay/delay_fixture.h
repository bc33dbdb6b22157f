// Runs a DelayPlugin over whole signals in host-sized blocks.
#pragma once

#include <vector>

#include "delay_parameters.h"
#include "delay_plugin.h"
#include "signal_support.h"

// The delay tests' name for a stereo signal.
using StereoSignal = signal_support::Stereo;

inline VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline StereoSignal runDelay(DelayPlugin& d, const StereoSignal& in, bool replacing = true, int block = 512,
                             StereoSignal out = StereoSignal()) {
    if (out.frames() != in.frames()) out = StereoSignal(in.frames());
    for (std::size_t start = 0; start < in.frames(); start += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.frames() - start));
        float* ins[2] = {const_cast<float*>(in.left.data()) + start, const_cast<float*>(in.right.data()) + start};
        float* outs[2] = {out.left.data() + start, out.right.data() + start};
        if (replacing)
            d.processReplacing(ins, outs, n);
        else
            d.process(ins, outs, n);
    }
    return out;
}

// Only the delayed signal of each channel, at full level, no feedback.
inline void setPureDelay(DelayPlugin& d, float left, float right) {
    using namespace delay;
    const float values[kNumParams] = {left, right, 0, 0, 1, 1, 0, 0, 0.55f, 0.55f, 0, 0, 0, 0};
    for (int i = 0; i < kNumParams; ++i) d.setParameter(i, values[i]);
}
