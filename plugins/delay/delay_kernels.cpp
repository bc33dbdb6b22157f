// The delay's block-wise loop (see delay_kernels.h). Compiled as it stands
// for SSE2, and again through delay_kernels_avx2.cpp for AVX2.
#include "delay_kernels.h"

#include "sample_guard.h"
#include "simd.h"

namespace delay::MARVEX_SIMD_NS {

using namespace simd::MARVEX_SIMD_NS;

namespace {

constexpr int kRun = PeakDecayTable::kRun;
constexpr int kSpan = kRun + kLanes;
constexpr float kGuard = 1e-20f;  // keeps the feedback paths out of subnormal numbers

// One run of frames: what enters the ring (input, filtered, guarded) and what leaves for the output.
struct Scratch {
    alignas(64) float left[kSpan];
    alignas(64) float right[kSpan];
    alignas(64) float outLeft[kSpan];
    alignas(64) float outRight[kSpan];
};

// The resonant low-pass, frame by frame as the reference loop runs it.
inline float filterStep(float x, const FilterSettings& f, FilterStages& st) {
    st.stage1 = f.k * ((st.stage1 - st.stage2) * f.feedback + x + kGuard) + f.oneMinus * st.stage1;
    st.stage2 = f.k * st.stage1 + f.oneMinus * st.stage2;
    return st.stage2;
}

void takeInput(const LoopSettings& s, LoopState& st, const StereoBlock& io, int start, int n, Scratch& x) {
    const float* inL = io.inL + start;
    const float* inR = io.inR + start;
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = finiteOrSilence(load(inL + k));
        Floats r = finiteOrSilence(load(inR + k));
        if (s.mono) l = r = monoFold(l, r);
        store(x.left + k, l);
        store(x.right + k, r);
    }
    for (; k < n; ++k) {
        float l = finiteOrSilence(inL[k]);
        float r = finiteOrSilence(inR[k]);
        if (s.mono) l = r = 0.5f * r + 0.5f * l;
        x.left[k] = l;
        x.right[k] = r;
    }
    // The two filters are independent: one loop lets their recursions overlap.
    if (s.filterOnLeft && s.filterOnRight) {
        for (k = 0; k < n; ++k) {
            x.left[k] = filterStep(x.left[k], s.left, st.left);
            x.right[k] = filterStep(x.right[k], s.right, st.right);
        }
    } else if (s.filterOnLeft) {
        for (k = 0; k < n; ++k) x.left[k] = filterStep(x.left[k], s.left, st.left);
    } else if (s.filterOnRight) {
        for (k = 0; k < n; ++k) x.right[k] = filterStep(x.right[k], s.right, st.right);
    }
    for (k = 0; k + kLanes <= n; k += kLanes) {
        store(x.left + k, load(x.left + k) + splat(kGuard));
        store(x.right + k, load(x.right + k) + splat(kGuard));
    }
    for (; k < n; ++k) {
        x.left[k] += kGuard;
        x.right[k] += kGuard;
    }
}

// The taps, the feedback writes and the mixed outputs of a run. A vector of
// frames goes at once where none of its taps reads a position one of its own
// frames writes before it (offsets of at least two vectors' worth of
// positions) and no region wraps around the ring's end; other frames go one
// at a time, exactly as the reference loop.
void runRing(const LoopSettings& s, LoopState& st, int n, Scratch& x) {
    float* ring = st.ring;
    const std::int32_t length = st.length;
    const std::int32_t posL = s.positionsLeft, posR = s.positionsRight;
    const bool vectorsApart = posL >= 2 * kLanes - 1 && posR >= 2 * kLanes;
    std::int32_t w = st.writeIndex;
    Floats health = zero();
    float healthTail = 0.0f;
    int k = 0;
    while (k < n) {
        if (vectorsApart && k + kLanes <= n && w + 2 * kLanes <= length) {
            std::int32_t readL = w - posL;
            if (readL < 0) readL += length;
            std::int32_t readR = w + 1 - posR;
            if (readR < 0) readR += length;
            if (readL + 2 * kLanes <= length && readR + 2 * kLanes <= length) {
                const Floats yL = evenOf(ring + readL);
                const Floats yR = evenOf(ring + readR);
                const Floats eL = load(x.left + k), eR = load(x.right + k);
                storeInterleaved(ring + w, eL + splat(s.feedbackLeft) * yL, eR + splat(s.feedbackRight) * yR);
                const Floats sum = yL + yR;
                health = health + (sum - sum);
                const Floats wL = yL * splat(s.own) + yR * splat(s.other);
                const Floats wR = yR * splat(s.own) + yL * splat(s.other);
                store(x.outLeft + k, eL * splat(s.dryLeft) + wL * splat(s.levelLeft));
                store(x.outRight + k, eR * splat(s.dryRight) + wR * splat(s.levelRight));
                w += 2 * kLanes;
                if (w >= length) w = 0;
                k += kLanes;
                continue;
            }
        }
        const float eL = x.left[k], eR = x.right[k];
        std::int32_t r = w - posL;
        if (r < 0) r += length;
        const float yL = ring[r];
        ring[w] = eL + s.feedbackLeft * yL;
        if (++w >= length) w = 0;
        r = w - posR;
        if (r < 0) r += length;
        const float yR = ring[r];
        ring[w] = eR + s.feedbackRight * yR;
        if (++w >= length) w = 0;
        healthTail += nonFiniteMark(yL + yR);
        const float wL = yL * s.own + yR * s.other;
        const float wR = yR * s.own + yL * s.other;
        x.outLeft[k] = eL * s.dryLeft + wL * s.levelLeft;
        x.outRight[k] = eR * s.dryRight + wR * s.levelRight;
        ++k;
    }
    st.writeIndex = w;
    st.health += horizontalSum(health) + healthTail;
}

// Writes or adds the run to the host's buffers; the meters see what is there
// afterwards: the largest decayed candidate of each channel.
void giveOutput(const StereoBlock& io, int start, int n, const float* decay, const Scratch& x, float& peakL,
                float& peakR) {
    float* outL = io.outL + start;
    float* outR = io.outR + start;
    Floats candL = zero(), candR = zero();
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = load(x.outLeft + k), r = load(x.outRight + k);
        if (!io.replacing) {
            l = l + load(outL + k);
            r = r + load(outR + k);
        }
        store(outL + k, l);
        store(outR + k, r);
        const Floats w = load(decay + k);
        candL = max(l * w, candL);
        candR = max(r * w, candR);
    }
    float tailL = 0.0f, tailR = 0.0f;
    for (; k < n; ++k) {
        outL[k] = io.replacing ? x.outLeft[k] : outL[k] + x.outLeft[k];
        outR[k] = io.replacing ? x.outRight[k] : outR[k] + x.outRight[k];
        const float cl = outL[k] * decay[k], cr = outR[k] * decay[k];
        if (cl > tailL) tailL = cl;
        if (cr > tailR) tailR = cr;
    }
    peakL = horizontalMax(max(splat(tailL), candL));
    peakR = horizontalMax(max(splat(tailR), candR));
}

inline float held(float before, float candidate, float decayOverRun) {
    const float decayed = before * decayOverRun;
    return candidate > decayed ? candidate : decayed;
}

}  // namespace

void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept {
    Scratch x;
    const PeakDecayTable& decay = *state.decay;
    for (int start = 0; start < io.frames; start += kRun) {
        const int n = io.frames - start < kRun ? io.frames - start : kRun;
        takeInput(settings, state, io, start, n, x);
        runRing(settings, state, n, x);
        float candL = 0.0f, candR = 0.0f;
        giveOutput(io, start, n, decay.forValues(n), x, candL, candR);
        state.peakLeft = held(state.peakLeft, candL, decay.forHeld(n));
        state.peakRight = held(state.peakRight, candR, decay.forHeld(n));
    }
}

}  // namespace delay::MARVEX_SIMD_NS

#include "simd_end.h"
