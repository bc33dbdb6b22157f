// The delay's block-wise processing loop, one compilation per instruction set
// (delay_kernels.cpp for SSE2, delay_kernels_avx2.cpp for AVX2). It computes
// every sample as DelayEffect's per-frame reference loop does: the input
// filters run frame by frame, and wherever a run of frames writes no ring
// position it also reads, their taps, feedback and outputs go a vector at a
// time; the meters go per run of frames.
#pragma once

#include <cstdint>

#include "peak_decay.h"
#include "stereo_block.h"

namespace delay {

struct FilterSettings {
    float k, oneMinus, feedback;
};

// What a block takes from the settings, once at its start.
struct LoopSettings {
    bool mono;
    bool filterOnLeft, filterOnRight;
    FilterSettings left, right;
    std::int32_t positionsLeft, positionsRight;  // read offsets, within 0..ring length
    float feedbackLeft, feedbackRight;
    float levelLeft, levelRight;
    float dryLeft, dryRight;
    float own, other;  // cross-mix shares
};

struct FilterStages {
    float stage1, stage2;
};

// What the loop carries from block to block (audio thread only).
struct LoopState {
    float* ring;
    std::int32_t length;
    std::int32_t writeIndex;
    FilterStages left, right;
    float peakLeft, peakRight;
    float health;  // 0 while everything the ring and filters hold is finite
    const PeakDecayTable* decay;
};

namespace sse2 {
void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept;
}
namespace avx2 {
void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept;
}

}  // namespace delay
