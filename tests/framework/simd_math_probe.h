// The vector polynomials of simd.h, evaluated over arrays, once per instruction set.
#pragma once

namespace simd_probe {
namespace sse2 {
void exp2(const float* in, float* out, int n);
void log2(const float* in, float* out, int n);
void sinOfPhase(const float* in, float* out, int n);
}  // namespace sse2
namespace avx2 {
void exp2(const float* in, float* out, int n);
void log2(const float* in, float* out, int n);
void sinOfPhase(const float* in, float* out, int n);
}  // namespace avx2
}  // namespace simd_probe
