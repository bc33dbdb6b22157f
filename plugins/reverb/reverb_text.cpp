#include "reverb_text.h"

#include "host_text.h"

// The products are taken in double precision: a stored 0.32 lies just below
// 0.32, so its pre-delay reads 159 ms, as the editor has always shown it.
namespace reverb {

void percentText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(static_cast<double>(v) * 100.0));
}

void preDelayText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(static_cast<double>(v) * 500.0));
}

void roomSizeText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%.0f", (static_cast<double>(v) * 0.28 + 0.7) * 1000.0);
}

void shelfGainText(float v, char* text, std::size_t maxChars) {
    const double x = v;
    if (x >= 0.5)
        formatHostText(text, maxChars, "%.1f", (x - 0.5) * 40.0);
    else
        formatHostText(text, maxChars, "-%.1f", (0.5 - x) * 40.0);
}

}  // namespace reverb
