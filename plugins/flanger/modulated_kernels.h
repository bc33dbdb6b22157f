// The flanger's and the chorus's block-wise processing loop, one compilation
// per instruction set (modulated_kernels.cpp for SSE2,
// modulated_kernels_avx2.cpp for AVX2). It computes what ModulatedEffect's
// per-frame reference loop computes: the oscillators' phases go frame by frame
// exactly as there; the delays, read positions and pan positions of a run a
// vector of frames at a time; the taps, interpolation and feedback writes a
// vector at a time wherever no frame reads a slot another frame of the vector
// writes, otherwise frame by frame; the mix and the meters per run. The pan
// oscillator's sine comes from a polynomial within 3e-7 of the library's.
#pragma once

#include "modulated_delay.h"
#include "peak_decay.h"
#include "stereo_block.h"

namespace modulated {

struct LoopSettings {
    bool mono;
    float mix, dryShare, gain;
};

// What the effect keeps between blocks (audio thread only).
struct LoopState {
    float peakLeft, peakRight;
    float lfoReading, depthReading, panReading;  // the engine's displays one frame before the block's last
    float health;
    const PeakDecayTable* decay;
};

namespace sse2 {
void processBlock(ModulatedDelay::Voice voice, const LoopSettings& settings, LoopState& state,
                  const StereoBlock& io) noexcept;
}
namespace avx2 {
void processBlock(ModulatedDelay::Voice voice, const LoopSettings& settings, LoopState& state,
                  const StereoBlock& io) noexcept;
}

}  // namespace modulated
