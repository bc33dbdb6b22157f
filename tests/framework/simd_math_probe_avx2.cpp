// Compiles the same probe source again, this time for AVX2.
#define MARVEX_SIMD_AVX2 1
#include "simd_math_probe.cpp"
