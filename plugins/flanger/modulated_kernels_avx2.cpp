// The modulated delay's loop for processors with AVX2 (see modulated_kernels.h).
#define MARVEX_SIMD_AVX2 1
#include "modulated_kernels.cpp"
