/*
 * Bounded writes into host text buffers. formatHostText formats into a 256-byte stack scratch
 * first (longer text is cut at 255 characters), then copies through copyHostText, so both cap
 * output the same way.
 */
#include "host_text.h"

#include <cstdarg>
#include <cstdio>

void copyHostText(char* dst, const char* src, std::size_t maxChars) noexcept {
    if (!dst) return;
    std::size_t n = 0;
    if (src) {
        while (n < maxChars && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    }
    // dst needs maxChars + 1 bytes: with maxChars 8, index 8 takes the terminator.
    dst[n] = '\0';
}

void formatHostText(char* dst, std::size_t maxChars, const char* format, ...) noexcept {
    if (!dst) return;
    char scratch[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    copyHostText(dst, scratch, maxChars);
}
