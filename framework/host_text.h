// Writing text into buffers the host hands us.
#pragma once

#include <cstddef>

// Copies at most maxChars characters of src into dst and terminates it.
// A null dst is left alone; a null src writes an empty text.
void copyHostText(char* dst, const char* src, std::size_t maxChars) noexcept;

// printf-style formatting into a host buffer of maxChars characters plus terminator.
void formatHostText(char* dst, std::size_t maxChars, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
