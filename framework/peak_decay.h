// The held peaks of the meters, updated a run of frames at a time. Per frame,
// a peak takes a value above it and otherwise falls by the decay factor d.
// Over a run of n frames the block-wise paths take instead the largest of the
// held peak times d^n and each value v_k times d^(n - 1 - k): the same, but
// for a value that lies between the held peak and one frame's decay of it,
// which counts as new. So the two never differ by more than one frame's
// decay (below 1e-4 of the peak at 8 kHz, 5e-5 at 44.1 kHz), and no frame
// waits on the one before.
#pragma once

#include <cstddef>

struct PeakDecayTable {
    static constexpr int kRun = 256;    // the longest run of frames one update covers
    static constexpr int kPadding = 16;  // zeros after the end, for vector reads past a short run

    // Recomputes the powers when the decay factor changed (audio thread; no allocation).
    void prepare(double decayPerFrame) noexcept {
        if (decayPerFrame == decay) return;
        decay = decayPerFrame;
        double power = 1.0;
        for (int j = kRun; j >= 0; --j) {
            powers[j] = static_cast<float>(power);
            power *= decayPerFrame;
        }
        for (int j = kRun + 1; j < kRun + 1 + kPadding; ++j) powers[j] = 0.0f;
    }

    // The factors for the values of a run of n frames: entry k is d^(n - 1 - k).
    const float* forValues(int n) const noexcept { return powers + (kRun + 1 - n); }
    // d^n, for the peak held from before the run.
    float forHeld(int n) const noexcept { return powers[kRun - n]; }

    double decay = -1.0;
    // powers[j] = d^(kRun - j).
    float powers[kRun + 1 + kPadding] = {};
};
