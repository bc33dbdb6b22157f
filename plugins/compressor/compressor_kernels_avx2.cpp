// The compressor's loop for processors with AVX2 and FMA (see compressor_kernels.h).
#define MARVEX_SIMD_AVX2 1
#include "compressor_kernels.cpp"
