// The compressor's block-wise loop (see compressor_kernels.h). Compiled as it
// stands for SSE2, and again through compressor_kernels_avx2.cpp for AVX2.
#include "compressor_kernels.h"

#include <cmath>

#include "sample_guard.h"
#include "simd.h"

namespace compressor::MARVEX_SIMD_NS {

using namespace simd::MARVEX_SIMD_NS;

namespace {

constexpr int kRun = PeakDecayTable::kRun;
constexpr int kSpan = kRun + kLanes;  // a run rounded up to whole vectors
constexpr float kGuard = 1e-20f;      // keeps the followers out of subnormal numbers

// One run's signals, padded with zeros to whole vectors.
struct Scratch {
    alignas(64) float left[kSpan];  // input with both guards: what is detected and output
    alignas(64) float right[kSpan];
    alignas(64) float envelopeLeft[kSpan];
    alignas(64) float envelopeRight[kSpan];
    alignas(64) float outLeft[kSpan];
    alignas(64) float outRight[kSpan];
};

// The run's largest meter candidates so far, per lane.
struct Peaks {
    Floats inL, inR, outL, outR, gainL, gainR;
};

// Input, mono fold and guards; the input meters' candidates.
void takeInput(const LoopSettings& s, const StereoBlock& io, int start, int n, const float* decay, Scratch& x,
               Peaks& peaks) {
    const float* inL = io.inL + start;
    const float* inR = io.inR + start;
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = finiteOrSilence(load(inL + k));
        Floats r = finiteOrSilence(load(inR + k));
        if (s.mono) l = r = monoFold(l, r);
        const Floats ml = l + splat(kGuard), mr = r + splat(kGuard);
        store(x.left + k, ml + splat(kGuard));
        store(x.right + k, mr + splat(kGuard));
        const Floats w = load(decay + k);
        peaks.inL = max(ml * w, peaks.inL);
        peaks.inR = max(mr * w, peaks.inR);
    }
    float tailL = 0.0f, tailR = 0.0f;
    for (; k < n; ++k) {
        float l = finiteOrSilence(inL[k]);
        float r = finiteOrSilence(inR[k]);
        if (s.mono) l = r = 0.5f * r + 0.5f * l;
        const float ml = l + kGuard, mr = r + kGuard;
        x.left[k] = ml + kGuard;
        x.right[k] = mr + kGuard;
        tailL = std::max(tailL, ml * decay[k]);
        tailR = std::max(tailR, mr * decay[k]);
    }
    peaks.inL = max(splat(tailL), peaks.inL);
    peaks.inR = max(splat(tailR), peaks.inR);
    for (; k % kLanes; ++k) x.left[k] = x.right[k] = 0.0f;
}

// One frame of the two followers, in double exactly as the reference loop:
// both the attack and the release candidate are formed and the one the
// comparison picks is kept, so the recursion waits only on a multiply, an add
// and a blend.
inline Pair followFrame(Pair env, Pair a, const LoopSettings& s) {
    const Pair rising = _mm_cmpgt_pd(a, env);
    const Pair up = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - s.attackCoef), a), _mm_mul_pd(_mm_set1_pd(s.attackCoef), env));
    const Pair down =
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - s.releaseCoef), a), _mm_mul_pd(_mm_set1_pd(s.releaseCoef), env));
    return selectPair(rising, up, down);
}

inline void storeEnvelope(Scratch& x, int k, Pair env) {
    const __m128 single = _mm_cvtpd_ps(env);
    _mm_store_ss(x.envelopeLeft + k, single);
    _mm_store_ss(x.envelopeRight + k, _mm_shuffle_ps(single, single, 1));
}

// |left|, |right| of frame k, in double.
inline Pair magnitudes(const Scratch& x, int k) {
    return _mm_set_pd(std::fabs(x.right[k]), std::fabs(x.left[k]));
}

#if defined(MARVEX_SIMD_AVX2)

// Two frames per step. With q0, q1 the coefficients the two frames pick and
// a0, a1 their magnitudes, the second frame's envelope is
//   a1 + q1 (a0 - a1) - q1 q0 a0 + q1 q0 env,
// and whether the second frame rises depends on env1 - a1 = a0 - a1 - q0 a0 + q0 env.
// All four candidates of each are one fused multiply-add away from env, so two
// frames cost the recursion one multiply-add and two blends instead of two
// multiplies, two adds and two blends. The rounding differs from the frame by
// frame loop in the last bits of a double.
void follow(const LoopSettings& s, LoopState& state, int n, Scratch& x) {
    const double attack = s.attackCoef, release = s.releaseCoef;
    const Pair qA = _mm_set1_pd(attack), qR = _mm_set1_pd(release);
    const Pair restA = _mm_set1_pd(1.0 - attack), restR = _mm_set1_pd(1.0 - release);
    const Pair qAA = _mm_set1_pd(attack * attack), qAR = _mm_set1_pd(attack * release),
               qRR = _mm_set1_pd(release * release);
    const Pair magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    Pair env = _mm_set_pd(state.envelopeRight, state.envelopeLeft);
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const Pair l = _mm_and_pd(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x.left + k)))),
                                  magnitude);
        const Pair r = _mm_and_pd(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x.right + k)))),
                                  magnitude);
        const Pair a0 = _mm_unpacklo_pd(l, r), a1 = _mm_unpackhi_pd(l, r);
        // Everything that does not wait on the envelope.
        const Pair d = _mm_sub_pd(a0, a1);
        const Pair cA = _mm_fmadd_pd(qA, d, a1), cR = _mm_fmadd_pd(qR, d, a1);
        const Pair kAA = _mm_fnmadd_pd(qAA, a0, cA), kRA = _mm_fnmadd_pd(qAR, a0, cA);
        const Pair kAR = _mm_fnmadd_pd(qAR, a0, cR), kRR = _mm_fnmadd_pd(qRR, a0, cR);
        const Pair uA = _mm_fnmadd_pd(qA, a0, d), uR = _mm_fnmadd_pd(qR, a0, d);
        const Pair lA = _mm_mul_pd(restA, a0), lR = _mm_mul_pd(restR, a0);
        // The recursion; a negative sign (blendv's mask) means the frame rises.
        const Pair t0 = _mm_sub_pd(env, a0);
        const Pair env1 = _mm_blendv_pd(_mm_fmadd_pd(qR, env, lR), _mm_fmadd_pd(qA, env, lA), t0);
        const Pair t1 = _mm_blendv_pd(_mm_fmadd_pd(qR, env, uR), _mm_fmadd_pd(qA, env, uA), t0);
        const Pair ifAttack = _mm_blendv_pd(_mm_fmadd_pd(qAR, env, kRA), _mm_fmadd_pd(qAA, env, kAA), t0);
        const Pair ifRelease = _mm_blendv_pd(_mm_fmadd_pd(qRR, env, kRR), _mm_fmadd_pd(qAR, env, kAR), t0);
        env = _mm_blendv_pd(ifRelease, ifAttack, t1);
        storeEnvelope(x, k, env1);
        storeEnvelope(x, k + 1, env);
    }
    for (; k < n; ++k) {
        env = followFrame(env, magnitudes(x, k), s);
        storeEnvelope(x, k, env);
    }
    _mm_storel_pd(&state.envelopeLeft, env);
    _mm_storeh_pd(&state.envelopeRight, env);
    for (k = n; k % kLanes; ++k) x.envelopeLeft[k] = x.envelopeRight[k] = 0.0f;
}

#else

void follow(const LoopSettings& s, LoopState& state, int n, Scratch& x) {
    Pair env = _mm_set_pd(state.envelopeRight, state.envelopeLeft);
    for (int k = 0; k < n; ++k) {
        env = followFrame(env, magnitudes(x, k), s);
        storeEnvelope(x, k, env);
    }
    _mm_storel_pd(&state.envelopeLeft, env);
    _mm_storeh_pd(&state.envelopeRight, env);
    for (int k = n; k % kLanes; ++k) x.envelopeLeft[k] = x.envelopeRight[k] = 0.0f;
}

#endif

// (level / threshold)^exponent above the threshold, 1 below it, as
// 2^(exponent x log2(level / threshold)) with level = sqrt(envelope).
inline Floats gainFor(Floats envelope, Floats thresholdSquared, Floats logInverseThreshold, Floats exponent) {
    const Floats logRatio = splat(0.5f) * log2(envelope) + logInverseThreshold;
    return select(lessThan(envelope, thresholdSquared), splat(1.0f), exp2(exponent * logRatio));
}

void applyGain(const LoopSettings& s, int n, const float* decay, Scratch& x, Peaks& peaks) {
    const Floats thresholdSquared = splat(s.threshold * s.threshold);
    const Floats logInverse = splat(static_cast<float>(std::log2(static_cast<double>(s.inverseThreshold))));
    const Floats exponentL = splat(s.exponentLeft), exponentR = splat(s.exponentRight);
    const Floats master = splat(s.masterGain);
    for (int k = 0; k < n; k += kLanes) {
        const Floats gl = gainFor(load(x.envelopeLeft + k), thresholdSquared, logInverse, exponentL);
        const Floats gr = gainFor(load(x.envelopeRight + k), thresholdSquared, logInverse, exponentR);
        store(x.outLeft + k, gl * load(x.left + k) * master);
        store(x.outRight + k, gr * load(x.right + k) * master);
        const Floats w = load(decay + k);
        peaks.gainL = max(gl * w, peaks.gainL);
        peaks.gainR = max(gr * w, peaks.gainR);
    }
}

// Writes or adds the run to the host's buffers; the output meters see what is
// there afterwards.
void giveOutput(const StereoBlock& io, int start, int n, const float* decay, const Scratch& x, Peaks& peaks) {
    float* outL = io.outL + start;
    float* outR = io.outR + start;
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
        peaks.outL = max(finiteOrSilence(l) * w, peaks.outL);
        peaks.outR = max(finiteOrSilence(r) * w, peaks.outR);
    }
    float tailL = 0.0f, tailR = 0.0f;
    for (; k < n; ++k) {
        outL[k] = io.replacing ? x.outLeft[k] : outL[k] + x.outLeft[k];
        outR[k] = io.replacing ? x.outRight[k] : outR[k] + x.outRight[k];
        tailL = std::max(tailL, finiteOrSilence(outL[k]) * decay[k]);
        tailR = std::max(tailR, finiteOrSilence(outR[k]) * decay[k]);
    }
    peaks.outL = max(splat(tailL), peaks.outL);
    peaks.outR = max(splat(tailR), peaks.outR);
}

// A meter after a run of n frames: the larger of its decayed value and the
// run's largest decayed candidate.
inline float held(float before, Floats candidates, const PeakDecayTable& decay, int n) {
    const float decayed = before * decay.forHeld(n);
    const float candidate = horizontalMax(candidates);
    return candidate > decayed ? candidate : decayed;
}

}  // namespace

void processBlock(const LoopSettings& settings, LoopState& state, const StereoBlock& io) noexcept {
    Scratch x;
    const PeakDecayTable& decay = *state.decay;
    for (int start = 0; start < io.frames; start += kRun) {
        const int n = io.frames - start < kRun ? io.frames - start : kRun;
        const float* weights = decay.forValues(n);
        Peaks peaks{zero(), zero(), zero(), zero(), zero(), zero()};
        takeInput(settings, io, start, n, weights, x, peaks);
        follow(settings, state, n, x);
        applyGain(settings, n, weights, x, peaks);
        giveOutput(io, start, n, weights, x, peaks);
        float* m = state.meters;
        m[kInPeakLeft] = held(m[kInPeakLeft], peaks.inL, decay, n);
        m[kInPeakRight] = held(m[kInPeakRight], peaks.inR, decay, n);
        m[kOutPeakLeft] = held(m[kOutPeakLeft], peaks.outL, decay, n);
        m[kOutPeakRight] = held(m[kOutPeakRight], peaks.outR, decay, n);
        m[kGainPeakLeft] = held(m[kGainPeakLeft], peaks.gainL, decay, n);
        m[kGainPeakRight] = held(m[kGainPeakRight], peaks.gainR, decay, n);
    }
}

}  // namespace compressor::MARVEX_SIMD_NS

#include "simd_end.h"
