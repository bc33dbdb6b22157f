/*
 * Formats normalized values for display: a truncated percentage, and a gain scale on which 0.5
 * reads 0.0, 1.0 reads 10.0 and 0.25 reads -5.0.
 */
#include "modulated_text.h"

#include "host_text.h"

namespace modulated {

void percentText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(static_cast<double>(v) * 100.0));
}

void gainText(float v, char* text, std::size_t maxChars) {
    if (v >= 0.5f)
        formatHostText(text, maxChars, "%.1f", static_cast<double>((v - 0.5f) * 20.0f));
    else
        formatHostText(text, maxChars, "-%.1f", static_cast<double>((0.5f - v) * 20.0f));
}

}  // namespace modulated
