/*
 * Finds once which processing paths the processor can run and picks the one a new instance starts
 * on. processorPaths caches a bit set, the reference path always plus SSE2 and AVX2 on x86-64;
 * defaultProcessingPath intersects the offered paths with it and takes the highest one not above
 * an environment cap that is read once.
 */
#include "cpu_features.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

bool runsAvx2AndFma() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool fma = (c & bit_FMA) != 0, avx = (c & bit_AVX) != 0, osxsave = (c & bit_OSXSAVE) != 0;
    if (!fma || !avx || !osxsave) return false;
    // The system must save the XMM and YMM registers across task switches.
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // XCR0 bits 1 and 2 mean the system saves SSE and AVX state; both are required.
    if ((low & 0x6u) != 0x6u) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & bit_AVX2) != 0;
#else
    return false;
#endif
}

// The highest path the environment allows; Avx2 when it says nothing we know.
ProcessingPath environmentCap() {
    const char* text = std::getenv("MARVEX_PROCESSING_PATH");
    if (!text) return ProcessingPath::Avx2;
    if (std::strcmp(text, "reference") == 0) return ProcessingPath::Reference;
    if (std::strcmp(text, "sse2") == 0) return ProcessingPath::Sse2;
    return ProcessingPath::Avx2;
}

}  // namespace

std::uint32_t processorPaths() {
    static const std::uint32_t paths = [] {
        std::uint32_t p = pathBit(ProcessingPath::Reference);
#if defined(__x86_64__)
        p |= pathBit(ProcessingPath::Sse2);
        if (runsAvx2AndFma()) p |= pathBit(ProcessingPath::Avx2);
#endif
        return p;
    }();
    return paths;
}

ProcessingPath defaultProcessingPath(std::uint32_t offered) {
    static const ProcessingPath cap = environmentCap();
    const std::uint32_t usable = offered & processorPaths();
    // Walks downward from the cap, returning the first usable path above 0, else the reference
    // path.
    for (int p = static_cast<int>(cap); p > 0; --p)
        if (usable & (1u << p)) return static_cast<ProcessingPath>(p);
    return ProcessingPath::Reference;
}
