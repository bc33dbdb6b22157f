/*
 * Formats four of the reverb's read-outs from normalized values, each product taken in double
 * precision; the int cast on the pre-delay truncates.
 */
#include "reverb_parameters.h"

#include <cmath>

#include "host_text.h"
#include "reverb_scales.h"

namespace reverb {

void preDelayText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(static_cast<double>(v) * kLongestPreDelayMs));
}

void roomSizeText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%.0f", roomSizeFeedback<double>(v) * 1000.0);
}

void shelfGainText(float v, char* text, std::size_t maxChars) { tenthsText(shelfGainDb<double>(v), text, maxChars); }

void balanceText(float v, char* text, std::size_t maxChars) {
    // lround gives whole steps: v = 0.25 reads -50, 0.5 reads 0 and 1 reads 100.
    formatHostText(text, maxChars, "%ld", std::lround((static_cast<double>(v) - 0.5) * 200.0));
}

}  // namespace reverb
