/*
 * Shared ValueText bodies; each writes through the host-text helpers, so no text exceeds maxChars.
 */
#include "parameter_texts.h"

#include "host_text.h"

void percentText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(static_cast<double>(v) * 100.0));
}

void percentTextSingle(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(v * 100.0f));
}

// The test is v != 0, so a negative value or NaN shows "on" here. onAbove0Text tests v > 0, so
// -0.5 and NaN show "off" there.
void onOffText(float v, char* text, std::size_t maxChars) { copyHostText(text, v != 0.0f ? "on" : "off", maxChars); }

void onAbove0Text(float v, char* text, std::size_t maxChars) {
    copyHostText(text, v > 0.0f ? "on" : "off", maxChars);
}

void twoDecimalsText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%.2f", static_cast<double>(v));
}

void tenthsText(double value, char* text, std::size_t maxChars) { formatHostText(text, maxChars, "%.1f", value); }
