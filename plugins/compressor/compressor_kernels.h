// The compressor's block-wise processing loop, one compilation per
// instruction set (compressor_kernels.cpp for SSE2, compressor_kernels_avx2.cpp
// for AVX2 and FMA). Each sounds as CompressorEffect's scalar reference loop:
// the followers run frame by frame in double exactly as there, the gain law
// and the meters run over the block in vectors.
#pragma once

#include "peak_decay.h"
#include "stereo_block.h"

namespace compressor {

// What a block takes from the settings, once at its start.
struct LoopSettings {
    double attackCoef;
    double releaseCoef;
    float threshold;
    float inverseThreshold;
    float exponentLeft;
    float exponentRight;
    float masterGain;
    bool mono;
};

enum LoopMeter : int { kInPeakLeft, kInPeakRight, kOutPeakLeft, kOutPeakRight, kGainPeakLeft, kGainPeakRight };

// What the loop carries from block to block (audio thread only).
struct LoopState {
    double envelopeLeft;
    double envelopeRight;
    float meters[6];
    PeakDecayTable* decay;  // prepared for the block's meter decay
};

namespace sse2 {
void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept;
}
namespace avx2 {
void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept;
}

}  // namespace compressor
