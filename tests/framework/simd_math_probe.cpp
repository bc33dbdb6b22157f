// Compiled as it stands for SSE2 and again through simd_math_probe_avx2.cpp.
#include "simd_math_probe.h"

#include "simd.h"

namespace simd_probe::MARVEX_SIMD_NS {

using namespace simd::MARVEX_SIMD_NS;

// Each probe works in whole vectors of kLanes floats and writes nothing for the last n modulo
// kLanes entries, so callers pass a multiple of the widest lane count. The simd namespace is named
// explicitly because these functions share their names.
void exp2(const float* in, float* out, int n) {
    for (int k = 0; k + kLanes <= n; k += kLanes) store(out + k, simd::MARVEX_SIMD_NS::exp2(load(in + k)));
}
void log2(const float* in, float* out, int n) {
    for (int k = 0; k + kLanes <= n; k += kLanes) store(out + k, simd::MARVEX_SIMD_NS::log2(load(in + k)));
}
void sinOfPhase(const float* in, float* out, int n) {
    for (int k = 0; k + kLanes <= n; k += kLanes) store(out + k, simd::MARVEX_SIMD_NS::sinOfPhase(load(in + k)));
}

}  // namespace simd_probe::MARVEX_SIMD_NS

#include "simd_end.h"
