// The delay's loop for processors with AVX2 (see delay_kernels.h).
#define MARVEX_SIMD_AVX2 1
#include "delay_kernels.cpp"
