// The reverb's block-wise processing, one compilation per instruction set
// (reverb_kernels.cpp for SSE2, reverb_kernels_avx2.cpp for AVX2). A block
// goes in runs of frames: the tank (pre-delay, combs, all-passes), then the
// engine's equaliser when a shelf is in use, then the mix. Every sample comes
// out as ReverbEngine's per-frame reference computes it: the combs of a
// channel run side by side in vector lanes, the all-passes and everything
// else a vector of frames at a time, with the same operations in the same order.
#pragma once

#include <cstdint>

#include "peak_decay.h"

namespace reverb {

struct ReverbLines;

constexpr int kRunFrames = PeakDecayTable::kRun;
constexpr int kRunSpan = kRunFrames + 16;  // a run rounded up to whole vectors

// The signals of one run of frames.
struct RunScratch {
    alignas(64) float dryLeft[kRunSpan];  // input after the mono fold: the dry signal and the meters'
    alignas(64) float dryRight[kRunSpan];
    alignas(64) float tank[kRunSpan];  // the tank's mono input
    alignas(64) float wetLeft[kRunSpan];  // after the all-passes, then after the equaliser
    alignas(64) float wetRight[kRunSpan];
};

struct TankSettings {
    bool mono;
    float inputGain;
    std::int32_t preDelay;  // samples
};

struct MixSettings {
    bool equalised;  // the wet signals hold the equaliser's output; otherwise only its guards are added
    float wetGain, dryGain;
    float wet1, wet2;
    float balance;
};

struct MixResult {
    float peakLeft, peakRight;  // the largest decayed dry sample of each channel
    float health;               // 0 while the wet signal is finite
};

namespace sse2 {
// Input, mono fold, pre-delay, combs and all-passes of a run of n frames.
void runTank(const TankSettings& s, ReverbLines& lines, const float* inL, const float* inR, int n,
             RunScratch& x) noexcept;
// Mix, balance, the output (written, or added when adding), and the meters' candidates.
void runMix(const MixSettings& s, const RunScratch& x, float* outL, float* outR, int n, bool adding,
            const float* decay, MixResult& result) noexcept;
}  // namespace sse2
namespace avx2 {
void runTank(const TankSettings& s, ReverbLines& lines, const float* inL, const float* inR, int n,
             RunScratch& x) noexcept;
void runMix(const MixSettings& s, const RunScratch& x, float* outL, float* outR, int n, bool adding,
            const float* decay, MixResult& result) noexcept;
}  // namespace avx2

}  // namespace reverb
