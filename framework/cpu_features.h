// What the processor can run, found once with CPUID, and the processing path
// new instances start on.
#pragma once

#include <cstdint>

#include "processing_path_request.h"

// The paths this processor runs (pathBit of each): the reference and SSE2 on
// every x86-64 processor, AVX2 where AVX2 and FMA are there and the system
// saves their registers.
std::uint32_t processorPaths();

// The fastest of the offered paths this processor runs. The environment
// variable MARVEX_PROCESSING_PATH (reference, sse2 or avx2), read once, caps
// it, e.g. to measure or check the baseline on a processor that has more.
ProcessingPath defaultProcessingPath(std::uint32_t offered);
