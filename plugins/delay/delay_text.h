// The delay's read-out texts: what the editor shows under its faders and
// what hosts get as display texts. Each takes the normalized value and writes
// at most maxChars characters plus the terminator.
#pragma once

#include <cstddef>

#include "host_text.h"

namespace delay {

// Delay time on the skin's scale: "%d" of v * 2000, truncated (0 to 2000).
inline void delayTimeText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(v * 2000.0f));
}

// Feedback and level: "%d" of v * 100, truncated (0 to 100).
inline void percentText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(v * 100.0f));
}

}  // namespace delay
