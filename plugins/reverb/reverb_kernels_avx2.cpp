// The reverb's loop for processors with AVX2 (see reverb_kernels.h).
#define MARVEX_SIMD_AVX2 1
#include "reverb_kernels.cpp"
