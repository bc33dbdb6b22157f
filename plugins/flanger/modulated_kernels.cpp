// The modulated delay's block-wise loop (see modulated_kernels.h). Compiled
// as it stands for SSE2, and again through modulated_kernels_avx2.cpp for AVX2.
#include "modulated_kernels.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "sample_guard.h"
#include "simd.h"

namespace modulated::MARVEX_SIMD_NS {

using namespace simd::MARVEX_SIMD_NS;

namespace {

// One vector past a run: placeReads steps over the last partial vector and advanceOscillators pads
// it, so a run touches fewer than kSpan entries.
constexpr int kRun = PeakDecayTable::kRun;
constexpr int kSpan = kRun + kLanes;
constexpr float kGuard = ModulatedDelay::kGuard;

// The working arrays of one run, indexed by frame within the run. processBlock fills them stage by
// stage, and each helper reads what the earlier ones left.
struct Scratch {
    alignas(64) float dryLeft[kSpan];  // input, folded, guard added: what enters the lines
    alignas(64) float dryRight[kSpan];
    alignas(64) float lfo[kSpan];        // the main oscillator's value
    alignas(64) float panPhase[kSpan];   // the pan oscillator's phase (chorus)
    alignas(64) std::int32_t write[kSpan];  // the slot each frame writes
    alignas(64) std::int32_t tap[kSpan];    // the interpolation's base slot
    alignas(64) float fraction[kSpan];
    alignas(64) float pan[kSpan];  // pan position
    alignas(64) float wetLeft[kSpan];
    alignas(64) float wetRight[kSpan];
    // One flag per vector that placeReads visits; runLines takes the vector path only where it is
    // true.
    bool apart[kSpan / kLanes + 1];  // per vector of frames: no frame reads what another writes
};

// Copies frames start through start + n - 1 of the host's input into the dry arrays, passing each
// sample through finiteOrSilence before the mono fold. Frames left over after the whole vectors go
// one at a time, with the fold written out as half of each channel.
void takeInput(const LoopSettings& s, const StereoBlock& io, int start, int n, Scratch& x) {
    const float* inL = io.inL + start;
    const float* inR = io.inR + start;
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = finiteOrSilence(load(inL + k));
        Floats r = finiteOrSilence(load(inR + k));
        if (s.mono) l = r = monoFold(l, r);
        store(x.dryLeft + k, l + splat(kGuard));
        store(x.dryRight + k, r + splat(kGuard));
    }
    for (; k < n; ++k) {
        float l = finiteOrSilence(inL[k]);
        float r = finiteOrSilence(inR[k]);
        if (s.mono) l = r = 0.5f * r + 0.5f * l;
        x.dryLeft[k] = l + kGuard;
        x.dryRight[k] = r + kGuard;
    }
}

// The oscillators' phases, frame by frame with the reference's float sums
// (whose rounding sets their true frequency), and the slots written.
void advanceOscillators(ModulatedDelay::Voice& v, int n, Scratch& x) {
    const ModulatedDelay::Latched& s = v.settings;
    ModulatedDelay::Running& st = v.running;
    float lfoPhase = st.lfoPhase, panPhase = st.panPhase;
    std::int32_t w = st.writeIndex;
    for (int k = 0; k < n; ++k) {
        // Only a voice with its own pan oscillator advances it. One subtraction of 2π per frame is
        // enough while panStep stays below 2π.
        if (v.panFromOwnOscillator) {
            panPhase += s.panStep;
            if (panPhase >= ModulatedDelay::kTwoPi) panPhase -= ModulatedDelay::kTwoPi;
            x.panPhase[k] = panPhase;
        }
        lfoPhase += s.lfoStep;
        // The phase wraps only once it exceeds 1, so a phase of exactly 1 is kept for that frame.
        if (lfoPhase > 1.0f) lfoPhase -= 1.0f;
        x.lfo[k] = v.sine[static_cast<std::int32_t>(static_cast<float>(ModulatedDelay::kSineTableSize) * lfoPhase) &
                          (ModulatedDelay::kSineTableSize - 1)];
        // Write slots run consecutively and wrap at the ring: with ring 100, writeIndex 98 and n 4
        // they are 98, 99, 0, 1, and writeIndex becomes 2.
        x.write[k] = w;
        if (++w >= s.ring) w = 0;
    }
    // Frames from n up to the next multiple of kLanes get zeros, so placeReads' last vector works
    // on defined values; runLines and giveOutput take only frames below n.
    for (int k = n; k % kLanes; ++k) {
        x.lfo[k] = x.panPhase[k] = 0.0f;
        x.write[k] = 0;
    }
    // The state moves on by exactly the run's frames, so the next run continues the same sequence.
    st.lfoPhase = lfoPhase;
    if (v.panFromOwnOscillator) {
        st.panPhase = panPhase;
        st.panPhaseStep = s.panStep;
    }
    st.writeIndex = w;
}

// Pan positions, delays and read positions of the run, as the reference's
// step forms them.
void placeReads(ModulatedDelay::Voice& v, bool panActive, int n, Scratch& x) {
    const ModulatedDelay::Latched& s = v.settings;
    const std::int32_t ring = s.ring;
    const Floats ringF = splat(static_cast<float>(ring));
    // The delay is centre + depth * lfo * (ring - centre). With ring 1000, centre 500 and depth
    // 0.5, an lfo of 1 gives 750 slots and an lfo of -1 gives 250.
    const Floats centre = splat(static_cast<float>(s.centre)), swing = splat(static_cast<float>(ring - s.centre));
    const Floats depth = splat(s.depth), amount = splat(s.panAmount), half = splat(0.5f), one = splat(1.0f);
    const Floats nearest = splat(static_cast<float>(kLanes + 2)), farthest = splat(static_cast<float>(ring - 2));
    for (int k = 0; k < n; k += kLanes) {
        const Floats lfo = load(x.lfo + k);
        if (panActive) {
            // The pan follows the pan oscillator's sine when the voice has one, otherwise the main
            // oscillator. An amount of 0 pins it at 0.5, and an amount of 1 spreads it over 0 to
            // 1.
            const Floats swingSource = v.panFromOwnOscillator ? sinOfPhase(load(x.panPhase + k)) : lfo;
            store(x.pan + k, (one - amount) * half + amount * (swingSource + one) * half);
        }
        const Floats d = centre + (depth * lfo) * swing;
        // The read position is the write slot minus the delay, brought into range by one added or
        // subtracted ring. Write 10 with delay 25.5 and ring 100 gives -15.5, then 84.5, so tap 84
        // with fraction 0.5.
        Floats r = toFloats(loadInts(x.write + k)) - d;
        r = select(lessThan(r, zero()), r + ringF, r);
        r = select(lessEqual(ringF, r), r - ringF, r);
        Ints i = truncateToInts(r);
        store(x.fraction + k, r - toFloats(i));
        // A truncated position that still reaches ring becomes slot 0; the fraction was taken
        // before this.
        i = floatBitsAsInts(select(lessEqual(ringF, toFloats(i)), zero(), intBitsAsFloats(i)));
        storeInts(x.tap + k, i);
        // A vector is apart when every lane's delay lies between kLanes + 2 and ring - 2 slots.
        // Then even the last frame's newest tap, at most i + 2, trails the vector's first write
        // slot, so all taps can be read before any of the vector's writes.
        x.apart[k / kLanes] = maskBits(bothMasks(lessEqual(nearest, d), lessEqual(d, farthest))) == (1 << kLanes) - 1;
    }
}

// The four taps around slot i: one load where they lie in a row.
inline __m128 fourTaps(const float* line, std::int32_t i, std::int32_t ring) {
    // When slots i - 1 through i + 2 lie inside the line, one unaligned load takes all four.
    // Otherwise each index wraps on its own: with ring 100, slot 0 takes 99, 0, 1, 2 and slot 98
    // takes 97, 98, 99, 0.
    if (i >= 1 && i + 2 < ring) return _mm_loadu_ps(line + i - 1);
    const std::int32_t im1 = i == 0 ? ring - 1 : i - 1;
    std::int32_t i1 = i + 1;
    if (i1 >= ring) i1 -= ring;
    std::int32_t i2 = i1 + 1;
    if (i2 >= ring) i2 -= ring;
    return _mm_setr_ps(line[im1], line[i], line[i1], line[i2]);
}

// The taps of a vector of frames, turned into one vector per tap.
struct Taps {
    Floats before, at, next, after;
};

inline Taps gatherTaps(const float* line, const std::int32_t* tap, std::int32_t ring) {
#if defined(MARVEX_SIMD_AVX2)
    // Under AVX2 each row holds frame f's four taps in its low half and frame f + 4's in its high
    // half, so four rows cover eight frames.
    __m256 rows[4];
    for (int f = 0; f < 4; ++f)
        rows[f] = _mm256_set_m128(fourTaps(line, tap[f + 4], ring), fourTaps(line, tap[f], ring));
#else
    __m128 rows[4];
    for (int f = 0; f < 4; ++f) rows[f] = fourTaps(line, tap[f], ring);
#endif
    // A 4 × 4 transpose within each 128-bit half: afterwards before, at, next and after each hold
    // one tap position for every frame, in frame order.
    const Floats t0 = unpackLow(rows[0], rows[1]), t1 = unpackHigh(rows[0], rows[1]);
    const Floats t2 = unpackLow(rows[2], rows[3]), t3 = unpackHigh(rows[2], rows[3]);
    return {lowHalves(t0, t2), highHalves(t0, t2), lowHalves(t1, t3), highHalves(t1, t3)};
}

// A Catmull-Rom cubic in Horner form: t = 0 gives at, and t = 1 gives next, since a1 + a2 + a3
// adds up to next - at.
inline Floats interpolate(const Taps& x, Floats t) {
    const Floats a1 = splat(0.5f) * (x.next - x.before);
    const Floats a2 = x.before - splat(2.5f) * x.at + splat(2.0f) * x.next - splat(0.5f) * x.after;
    const Floats a3 = splat(0.5f) * (x.after - x.before) + splat(1.5f) * (x.at - x.next);
    return x.at + t * (a1 + t * (a2 + t * a3));
}

// A pan of 0.5 leaves both channels as they are. Towards 1 the left fades and is added into the
// right (at 1: left 0, right r + l); towards 0 it is the mirror image (at 0: left l + r, right 0).
inline void panLaw(Floats p, Floats l, Floats r, Floats& outL, Floats& outR) {
    const Floats right = greaterThan(p, splat(0.5f));
    outL = select(right, l * (splat(1.0f) - p) * splat(2.0f), l + r * (splat(0.5f) - p) * splat(2.0f));
    outR = select(right, r + l * (p - splat(0.5f)) * splat(2.0f), r * p * splat(2.0f));
}

// One frame as the reference's step takes it, from the run's read positions.
inline void oneFrame(ModulatedDelay::Voice& v, bool panActive, int k, Scratch& x, float& health) {
    const ModulatedDelay::Latched& s = v.settings;
    // This is the path for frames whose taps may include a slot written earlier in the same
    // vector; the taps wrap as in fourTaps.
    const std::int32_t ring = s.ring, i = x.tap[k];
    const std::int32_t im1 = i == 0 ? ring - 1 : i - 1;
    std::int32_t i1 = i + 1;
    if (i1 >= ring) i1 -= ring;
    std::int32_t i2 = i1 + 1;
    if (i2 >= ring) i2 -= ring;
    const float t = x.fraction[k];
    const float yL = catmullRom(v.left[im1], v.left[i], v.left[i1], v.left[i2], t);
    const float yR = catmullRom(v.right[im1], v.right[i], v.right[i1], v.right[i2], t);
    health += nonFiniteMark(yL + yR);
    const std::int32_t w = x.write[k];
    // The feedback write lands before the next frame's taps are read, which is what lets a short
    // delay hear it.
    v.left[w] = yL * s.feedback + kGuard + x.dryLeft[k];
    v.right[w] = yR * s.feedback + kGuard + x.dryRight[k];
    if (panActive) {
        applyPanLaw(x.pan[k], yL, yR, x.wetLeft[k], x.wetRight[k]);
    } else {
        x.wetLeft[k] = yL;
        x.wetRight[k] = yR;
    }
}

// Taps, interpolation, feedback writes and the pan law of the run.
void runLines(ModulatedDelay::Voice& v, bool panActive, int n, Scratch& x, float& health) {
    const ModulatedDelay::Latched& s = v.settings;
    const std::int32_t ring = s.ring;
    Floats sums = zero();
    int k = 0;
    // Whole vectors take the vector path only when placeReads marked them apart. The others, and
    // the frames past the last whole vector, go through oneFrame.
    for (; k + kLanes <= n; k += kLanes) {
        if (!x.apart[k / kLanes]) {
            for (int f = 0; f < kLanes; ++f) oneFrame(v, panActive, k + f, x, health);
            continue;
        }
        const Floats t = load(x.fraction + k);
        const Floats yL = interpolate(gatherTaps(v.left, x.tap + k, ring), t);
        const Floats yR = interpolate(gatherTaps(v.right, x.tap + k, ring), t);
        const Floats sum = yL + yR;
        // sum - sum is zero for finite values and NaN for an infinite or NaN sum, so sums stays
        // zero unless some frame of the vector went non-finite, and that NaN then carries into
        // health.
        sums = sums + (sum - sum);
        const Floats feedback = splat(s.feedback);
        const Floats newL = yL * feedback + splat(kGuard) + load(x.dryLeft + k);
        const Floats newR = yR * feedback + splat(kGuard) + load(x.dryRight + k);
        const std::int32_t w = x.write[k];
        // A vector whose consecutive write slots do not cross the ring's end needs one store per
        // line. One that crosses is spilled and scattered through x.write, which already holds the
        // wrapped slots.
        if (w + kLanes <= ring) {
            store(v.left + w, newL);
            store(v.right + w, newR);
        } else {
            alignas(32) float l[kLanes], r[kLanes];
            store(l, newL);
            store(r, newR);
            for (int f = 0; f < kLanes; ++f) {
                v.left[x.write[k + f]] = l[f];
                v.right[x.write[k + f]] = r[f];
            }
        }
        Floats wetL = yL, wetR = yR;
        if (panActive) panLaw(load(x.pan + k), yL, yR, wetL, wetR);
        store(x.wetLeft + k, wetL);
        store(x.wetRight + k, wetR);
    }
    for (; k < n; ++k) oneFrame(v, panActive, k, x, health);
    health += horizontalSum(sums);
}

// Mix, gain, the output written or added, and the meters' candidates from
// what the output then holds (an infinite sample from the host's buffer never counts).
void giveOutput(const LoopSettings& s, const StereoBlock& io, int start, int n, const float* decay,
                const Scratch& x, float& candL, float& candR) {
    float* outL = io.outL + start;
    float* outR = io.outR + start;
    const Floats mix = splat(s.mix), dry = splat(s.dryShare), gain = splat(s.gain);
    const Floats largest = splat(std::numeric_limits<float>::max());
    Floats peakL = zero(), peakR = zero();
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = (dry * load(x.dryLeft + k) + mix * load(x.wetLeft + k)) * gain;
        Floats r = (dry * load(x.dryRight + k) + mix * load(x.wetRight + k)) * gain;
        // When adding, the mix goes on top of what the host's buffer holds, and the peaks are
        // taken from that total.
        if (!io.replacing) {
            l = load(outL + k) + l;
            r = load(outR + k) + r;
        }
        store(outL + k, l);
        store(outR + k, r);
        const Floats w = load(decay + k);
        // keepWhere takes only lanes whose sample is at most the largest float, which leaves out
        // +infinity and NaN; each sample is weighted by decay[k] before the maximum.
        peakL = max(keepWhere(lessEqual(l, largest), l) * w, peakL);
        peakR = max(keepWhere(lessEqual(r, largest), r) * w, peakR);
    }
    float tailL = 0.0f, tailR = 0.0f;
    for (; k < n; ++k) {
        const float l = (s.dryShare * x.dryLeft[k] + s.mix * x.wetLeft[k]) * s.gain;
        const float r = (s.dryShare * x.dryRight[k] + s.mix * x.wetRight[k]) * s.gain;
        outL[k] = io.replacing ? l : outL[k] + l;
        outR[k] = io.replacing ? r : outR[k] + r;
        // The tail keeps the same rule. The tails start at zero and samples are not rectified, so
        // only positive samples can raise a candidate.
        if (outL[k] <= std::numeric_limits<float>::max() && outL[k] * decay[k] > tailL) tailL = outL[k] * decay[k];
        if (outR[k] <= std::numeric_limits<float>::max() && outR[k] * decay[k] > tailR) tailR = outR[k] * decay[k];
    }
    // The run's candidate for each channel is the larger of the best vector lane and the tail.
    candL = horizontalMax(max(splat(tailL), peakL));
    candR = horizontalMax(max(splat(tailR), peakR));
}

struct Displays {
    float lfo, depth, pan;
};

// What the reference's step leaves for the editor after frame k of the run.
inline Displays displaysAfter(const ModulatedDelay::Voice& v, bool panActive, int k, const Scratch& x) {
    // The oscillator's -1 to 1 becomes 0 to 1. The depth display sits at 0.5 with zero depth and
    // equals that value at depth 1.
    const float lfo = (x.lfo[k] + 1.0f) * 0.5f;
    const float depth = (1.0f - v.settings.depth) * 0.5f + lfo * v.settings.depth;
    return {lfo, depth, panActive ? x.pan[k] : 0.5f};
}

// The previous peak falls by the run's decay factor, and the run's candidate replaces it if
// larger.
inline float held(float before, float candidate, float decayOverRun) {
    const float decayed = before * decayOverRun;
    return candidate > decayed ? candidate : decayed;
}

}  // namespace

void processBlock(ModulatedDelay::Voice v, const LoopSettings& settings, LoopState& state,
                  const StereoBlock& io) noexcept {
    Scratch x;
    const ModulatedDelay::Latched& s = v.settings;
    // With its own oscillator, the pan moves only at a positive rate; otherwise it follows the
    // main oscillator and counts only at a positive amount. When inactive, the wet signal passes
    // unpanned and the pan display reads 0.5.
    const bool panActive = v.panFromOwnOscillator ? s.panRate > 0.0f : s.panAmount > 0.0f;
    const PeakDecayTable& decay = *state.decay;
    // The block goes in runs of at most kRun frames, each through the stages in this order, since
    // each reads the Scratch arrays the one before filled. A block of zero frames changes nothing.
    for (int start = 0; start < io.frames; start += kRun) {
        const int n = io.frames - start < kRun ? io.frames - start : kRun;
        takeInput(settings, io, start, n, x);
        advanceOscillators(v, n, x);
        placeReads(v, panActive, n, x);
        runLines(v, panActive, n, x, state.health);

        // The readings trail the engine by one frame.
        ModulatedDelay::Running& st = v.running;
        // With two or more frames, the readings come from frame n - 2. A one-frame run has no
        // earlier frame in Scratch, so they come from what the previous run's last frame stored.
        if (n >= 2) {
            const Displays before = displaysAfter(v, panActive, n - 2, x);
            state.lfoReading = before.lfo;
            state.depthReading = before.depth;
            state.panReading = before.pan;
        } else {
            state.lfoReading = st.lfoDisplay;
            state.depthReading = st.depthDisplay;
            state.panReading = st.panPosition;
        }
        // The last frame's displays are kept in the running state for a following one-frame run.
        const Displays last = displaysAfter(v, panActive, n - 1, x);
        st.lfoValue = x.lfo[n - 1];
        st.lfoDisplay = last.lfo;
        st.depthDisplay = last.depth;
        st.panPosition = last.pan;

        float candL = 0.0f, candR = 0.0f;
        // Both decay tables are taken for this run's length n.
        giveOutput(settings, io, start, n, decay.forValues(n), x, candL, candR);
        state.peakLeft = held(state.peakLeft, candL, decay.forHeld(n));
        state.peakRight = held(state.peakRight, candR, decay.forHeld(n));
    }
}

}  // namespace modulated::MARVEX_SIMD_NS

#include "simd_end.h"
