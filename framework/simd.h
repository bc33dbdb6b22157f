// Vector helpers for the block-wise processing paths. A kernel source is
// compiled once per instruction set: with MARVEX_SIMD_AVX2 defined the helpers
// are 8 lanes wide, in namespace simd::avx2, and may use FMA; otherwise 4
// lanes of SSE2, in simd::sse2, which every x86-64 processor runs.
//
// The kernel source includes its other headers first and this one last: with
// AVX2 it opens a region in which every function is compiled for AVX2 and
// FMA, which the source closes by including simd_end.h after its code. Code
// outside the region (the standard library's inline functions included) stays
// plain x86-64, and each set lives in its own namespace, so the two
// compilations of one kernel never share a symbol a processor without AVX2
// could be sent to.
//
// Arithmetic is written with the operators of the vector types (+, -, *, /);
// the build turns contraction off, so a * b + c rounds twice on every path,
// exactly as the scalar reference does. mulAdd is the one place that fuses.
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#if defined(MARVEX_SIMD_AVX2)
#define MARVEX_SIMD_NS avx2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#else
#define MARVEX_SIMD_NS sse2
#endif

namespace simd::MARVEX_SIMD_NS {

#if defined(MARVEX_SIMD_AVX2)

constexpr int kLanes = 8;
using Floats = __m256;
using Ints = __m256i;

inline Floats load(const float* p) { return _mm256_loadu_ps(p); }
inline void store(float* p, Floats v) { _mm256_storeu_ps(p, v); }
inline Floats splat(float x) { return _mm256_set1_ps(x); }
inline Floats zero() { return _mm256_setzero_ps(); }
// The larger of a and b; b when either is NaN.
inline Floats max(Floats a, Floats b) { return _mm256_max_ps(a, b); }
inline Floats min(Floats a, Floats b) { return _mm256_min_ps(a, b); }
inline Floats lessThan(Floats a, Floats b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline Floats greaterThan(Floats a, Floats b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
inline Floats lessEqual(Floats a, Floats b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
inline Floats select(Floats mask, Floats whenTrue, Floats whenFalse) {
    return _mm256_blendv_ps(whenFalse, whenTrue, mask);
}
inline Floats keepWhere(Floats mask, Floats v) { return _mm256_and_ps(mask, v); }
inline Floats bothMasks(Floats a, Floats b) { return _mm256_and_ps(a, b); }
inline Floats mulAdd(Floats a, Floats b, Floats c) { return _mm256_fmadd_ps(a, b, c); }
inline Ints truncateToInts(Floats v) { return _mm256_cvttps_epi32(v); }
inline Floats toFloats(Ints v) { return _mm256_cvtepi32_ps(v); }
inline Ints splatInt(std::int32_t x) { return _mm256_set1_epi32(x); }
inline Ints addInts(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
inline Ints subInts(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
inline Ints andInts(Ints a, Ints b) { return _mm256_and_si256(a, b); }
inline Ints shiftIntsLeft(Ints a, int bits) { return _mm256_slli_epi32(a, bits); }
inline Ints shiftIntsRight(Ints a, int bits) { return _mm256_srai_epi32(a, bits); }
inline Floats intBitsAsFloats(Ints v) { return _mm256_castsi256_ps(v); }
inline Ints floatBitsAsInts(Floats v) { return _mm256_castps_si256(v); }
inline void storeInts(std::int32_t* p, Ints v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline Ints loadInts(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// Within each group of four lanes: a0 b0 a1 b1, and a2 b2 a3 b3.
inline Floats unpackLow(Floats a, Floats b) { return _mm256_unpacklo_ps(a, b); }
inline Floats unpackHigh(Floats a, Floats b) { return _mm256_unpackhi_ps(a, b); }
// Within each group of four lanes: a0 a1 b0 b1, and a2 a3 b2 b3.
inline Floats lowHalves(Floats a, Floats b) { return _mm256_shuffle_ps(a, b, 0x44); }
inline Floats highHalves(Floats a, Floats b) { return _mm256_shuffle_ps(a, b, 0xEE); }
inline int maskBits(Floats mask) { return _mm256_movemask_ps(mask); }

// Rows become columns: r[i] lane j becomes r[j] lane i.
inline void transpose(Floats (&r)[kLanes]) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// p[0], p[2], ..., p[14]: one channel of eight interleaved frames.
inline Floats evenOf(const float* p) {
    const __m256 a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
    const __m256 evens = _mm256_shuffle_ps(a, b, 0x88);  // a0 a2 b0 b2 | a4 a6 b4 b6
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(evens), 0xD8));
}
// Stores l0 r0 l1 r1 ... l7 r7.
inline void storeInterleaved(float* p, Floats l, Floats r) {
    const __m256 lo = _mm256_unpacklo_ps(l, r), hi = _mm256_unpackhi_ps(l, r);
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
}

inline float horizontalMax(Floats v) {
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}
inline float horizontalSum(Floats v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

#else

constexpr int kLanes = 4;
using Floats = __m128;
using Ints = __m128i;

inline Floats load(const float* p) { return _mm_loadu_ps(p); }
inline void store(float* p, Floats v) { _mm_storeu_ps(p, v); }
inline Floats splat(float x) { return _mm_set1_ps(x); }
inline Floats zero() { return _mm_setzero_ps(); }
inline Floats max(Floats a, Floats b) { return _mm_max_ps(a, b); }
inline Floats min(Floats a, Floats b) { return _mm_min_ps(a, b); }
inline Floats lessThan(Floats a, Floats b) { return _mm_cmplt_ps(a, b); }
inline Floats greaterThan(Floats a, Floats b) { return _mm_cmpgt_ps(a, b); }
inline Floats lessEqual(Floats a, Floats b) { return _mm_cmple_ps(a, b); }
inline Floats select(Floats mask, Floats whenTrue, Floats whenFalse) {
    return _mm_or_ps(_mm_and_ps(mask, whenTrue), _mm_andnot_ps(mask, whenFalse));
}
inline Floats keepWhere(Floats mask, Floats v) { return _mm_and_ps(mask, v); }
inline Floats bothMasks(Floats a, Floats b) { return _mm_and_ps(a, b); }
inline Floats mulAdd(Floats a, Floats b, Floats c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
inline Ints truncateToInts(Floats v) { return _mm_cvttps_epi32(v); }
inline Floats toFloats(Ints v) { return _mm_cvtepi32_ps(v); }
inline Ints splatInt(std::int32_t x) { return _mm_set1_epi32(x); }
inline Ints addInts(Ints a, Ints b) { return _mm_add_epi32(a, b); }
inline Ints subInts(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
inline Ints andInts(Ints a, Ints b) { return _mm_and_si128(a, b); }
inline Ints shiftIntsLeft(Ints a, int bits) { return _mm_slli_epi32(a, bits); }
inline Ints shiftIntsRight(Ints a, int bits) { return _mm_srai_epi32(a, bits); }
inline Floats intBitsAsFloats(Ints v) { return _mm_castsi128_ps(v); }
inline Ints floatBitsAsInts(Floats v) { return _mm_castps_si128(v); }
inline void storeInts(std::int32_t* p, Ints v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Ints loadInts(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline Floats unpackLow(Floats a, Floats b) { return _mm_unpacklo_ps(a, b); }
inline Floats unpackHigh(Floats a, Floats b) { return _mm_unpackhi_ps(a, b); }
inline Floats lowHalves(Floats a, Floats b) { return _mm_shuffle_ps(a, b, 0x44); }
inline Floats highHalves(Floats a, Floats b) { return _mm_shuffle_ps(a, b, 0xEE); }
inline int maskBits(Floats mask) { return _mm_movemask_ps(mask); }

// Rows become columns: r[i] lane j becomes r[j] lane i.
inline void transpose(Floats (&r)[kLanes]) { _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]); }

// p[0], p[2], p[4], p[6]: one channel of four interleaved frames.
inline Floats evenOf(const float* p) { return _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), 0x88); }
// Stores l0 r0 l1 r1 ... l3 r3.
inline void storeInterleaved(float* p, Floats l, Floats r) {
    _mm_storeu_ps(p, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(l, r));
}

inline float horizontalMax(Floats m) {
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}
inline float horizontalSum(Floats s) {
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

#endif

// Two doubles, a pair of channels (left in the low lane), for the recursive
// parts that run frame by frame in double precision.
using Pair = __m128d;
inline Pair selectPair(Pair mask, Pair whenTrue, Pair whenFalse) {
#if defined(MARVEX_SIMD_AVX2)
    return _mm_blendv_pd(whenFalse, whenTrue, mask);
#else
    return _mm_or_pd(_mm_and_pd(mask, whenTrue), _mm_andnot_pd(mask, whenFalse));
#endif
}

inline Floats abs(Floats v) { return keepWhere(intBitsAsFloats(splatInt(0x7FFFFFFF)), v); }

// Input samples no audio signal has (NaN, infinities, beyond 1e9) become
// silence, as finiteOrSilence does for one sample.
inline Floats finiteOrSilence(Floats v) {
    const Floats inRange = bothMasks(greaterThan(v, splat(-1.0e9f)), lessThan(v, splat(1.0e9f)));
    return keepWhere(inRange, v);
}

// Fold to mono as the loops do: 0.5 x right + 0.5 x left, in that order.
inline Floats monoFold(Floats left, Floats right) { return splat(0.5f) * right + splat(0.5f) * left; }

// 2^x for x in [-126, 126] (clamped), within 3e-7 relative: the nearest
// integer n of x goes into the exponent, the fraction f in [-0.5, 0.5] through
// the Taylor polynomial of e^(f ln 2) to degree 7, whose remainder is below
// (0.5 ln 2)^8 / 8! = 5.2e-9; the rest is float rounding in the evaluation.
inline Floats exp2(Floats x) {
    x = max(min(x, splat(126.0f)), splat(-126.0f));
    const Ints n = truncateToInts(x + select(lessThan(x, zero()), splat(-0.5f), splat(0.5f)));
    const Floats f = x - toFloats(n);
    Floats p = splat(1.5252733804059840e-5f);  // (ln 2)^7 / 7!
    p = mulAdd(p, f, splat(1.5403530393381608e-4f));
    p = mulAdd(p, f, splat(1.3333558146428443e-3f));
    p = mulAdd(p, f, splat(9.6181291076284772e-3f));
    p = mulAdd(p, f, splat(5.5504108664821580e-2f));
    p = mulAdd(p, f, splat(2.4022650695910071e-1f));
    p = mulAdd(p, f, splat(6.9314718055994531e-1f));
    p = mulAdd(p, f, splat(1.0f));
    const Floats scale = intBitsAsFloats(shiftIntsLeft(addInts(n, splatInt(127)), 23));
    return p * scale;
}

// sin(x) for x in [0, 2 pi], within 3e-7: folded onto [-pi/2, pi/2] (sin is
// odd and sin(pi - x) = sin x), then the Taylor polynomial to x^11, whose
// remainder is below (pi/2)^13 / 13! = 5.7e-8; the rest is float rounding.
inline Floats sinOfPhase(Floats x) {
    const Floats pi = splat(3.14159265358979f), halfPi = splat(1.57079632679490f);
    x = select(greaterThan(x, pi), x - splat(6.28318530717959f), x);
    x = select(greaterThan(x, halfPi), pi - x, x);
    x = select(lessThan(x, zero() - halfPi), zero() - pi - x, x);
    const Floats x2 = x * x;
    Floats p = splat(-2.5052108385441720e-8f);  // -1 / 11!
    p = mulAdd(p, x2, splat(2.7557319223985893e-6f));
    p = mulAdd(p, x2, splat(-1.9841269841269841e-4f));
    p = mulAdd(p, x2, splat(8.3333333333333333e-3f));
    p = mulAdd(p, x2, splat(-1.6666666666666667e-1f));
    p = mulAdd(p, x2, splat(1.0f));
    return p * x;
}

// log2(x) for positive, normal x, within 2e-7 absolute beyond the float
// rounding of the result (half an ulp of it): the exponent taken
// from the bits, the mantissa m in [sqrt(1/2), sqrt(2)) through
// log2(m) = 2 / ln 2 x atanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716, as the
// series s + s^3 / 3 + ... + s^9 / 9, whose remainder is below 1e-9.
inline Floats log2(Floats x) {
    const Ints bits = floatBitsAsInts(x);
    // Shift the mantissa into [sqrt(1/2), sqrt(2)) and count the exponent to match.
    const Ints offset = splatInt(0x3F3504F3);  // sqrt(1/2)
    const Ints shifted = subInts(bits, offset);
    const Ints exponent = shiftIntsRight(shifted, 23);
    const Floats m = intBitsAsFloats(addInts(andInts(shifted, splatInt(0x007FFFFF)), offset));
    const Floats s = (m - splat(1.0f)) / (m + splat(1.0f));
    const Floats s2 = s * s;
    Floats p = splat(2.0f / 9.0f);
    p = mulAdd(p, s2, splat(2.0f / 7.0f));
    p = mulAdd(p, s2, splat(2.0f / 5.0f));
    p = mulAdd(p, s2, splat(2.0f / 3.0f));
    p = mulAdd(p, s2, splat(2.0f));
    return mulAdd(p * s, splat(1.4426950408889634074f), toFloats(exponent));
}

}  // namespace simd::MARVEX_SIMD_NS
