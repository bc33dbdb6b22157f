// Flush-to-zero for the duration of one processing call. Numbers too small to
// be normal (subnormals) are both inaudible and, on most processors, very slow;
// with this on, the arithmetic of every engine gives 0 instead of producing
// them, whatever the host's parameter values. The host's own setting is
// restored when the call returns.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

class ScopedFlushToZero {
public:
    ScopedFlushToZero() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved;
};

#elif defined(__aarch64__)

class ScopedFlushToZero {
public:
    ScopedFlushToZero() noexcept {
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        const unsigned long flushed = saved | (1ul << 24);
        asm volatile("msr fpcr, %0" : : "r"(flushed));
    }
    ~ScopedFlushToZero() { asm volatile("msr fpcr, %0" : : "r"(saved)); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    unsigned long saved;
};

#else

class ScopedFlushToZero {};

#endif
