/*
 * Turns normalized compressor settings into the read-out texts that the editor and the host show,
 * through the time scales or the skin's logarithmic curves.
 */
#include "compressor_parameters.h"

#include <cmath>

#include "compressor_scales.h"
#include "host_text.h"

namespace compressor {

void millisecondsText(float reading, char* text, std::size_t maxChars) {
    // Truncates to whole milliseconds, padded to two digits: an attack of 0.1 gives 50 ms and
    // prints 50, while the shortest attack's 0.5 ms prints 00.
    formatHostText(text, maxChars, "%.2d", static_cast<int>(reading * 100.0f));
}

void attackText(float v, char* text, std::size_t maxChars) {
    millisecondsText(timeReading(attackMilliseconds(v)), text, maxChars);
}

void releaseText(float v, char* text, std::size_t maxChars) {
    millisecondsText(timeReading(releaseMilliseconds(v)), text, maxChars);
}

void thresholdText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "-%.1f", 10.0 * std::log(20.0 - 19.0 * static_cast<double>(v)));
}

void ratioText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%.2f", 4.0 * std::log(4.0 - 3.0 * static_cast<double>(v)) + 1.0);
}

void masterLevelText(float v, char* text, std::size_t maxChars) {
    tenthsText((static_cast<double>(v) - 0.5) * 20.0, text, maxChars);
}

}  // namespace compressor
