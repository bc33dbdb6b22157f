// Our own vendor-specific request (effVendorSpecific with index 'MxPa' and a
// pointer to this record): which processing path an instance runs. The tests
// use it to run every path the build and the processor offer against the
// scalar reference; marvex bench to measure them side by side. Other hosts
// never send it.
#pragma once

#include <cstdint>

#include "vst_abi.h"

constexpr VstInt32 kProcessingPathRequest = fourCharId('M', 'x', 'P', 'a');

// The paths, from the plain per-frame reference up. A path is available when
// the build contains it and the processor can run it.
enum class ProcessingPath : std::int32_t {
    Reference = 0,  // scalar, frame by frame: the definition the others are checked against
    Sse2 = 1,       // block-wise, 4 lanes: every x86-64 processor
    Avx2 = 2,       // block-wise, 8 lanes, with FMA
};
constexpr int kProcessingPathCount = 3;

constexpr std::uint32_t pathBit(ProcessingPath path) { return std::uint32_t{1} << static_cast<int>(path); }

struct ProcessingPathRequest {
    // In: the path to run from the next block on, or -1 to only ask.
    std::int32_t select = -1;
    // Out: the path the instance runs, and the available ones (pathBit).
    std::int32_t current = 0;
    std::uint32_t available = 0;
};
