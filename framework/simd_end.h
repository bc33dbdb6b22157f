// Closes the instruction-set region simd.h opened (see there).
#if defined(MARVEX_SIMD_AVX2)
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#undef MARVEX_SIMD_NS
