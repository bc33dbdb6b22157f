// The small display texts several plug-ins share. All but the last are
// ValueTexts: the normalized value in, at most maxChars characters and the
// terminator out.
#pragma once

#include <cstddef>

// "%d" of trunc(v * 100), the product in double precision: a value just below
// a whole percentage shows the lower number (0.7f shows 69).
void percentText(float v, char* text, std::size_t maxChars);
// The same with the product in single precision, which rounds such values up
// (0.7f shows 70), as the delay has always shown them.
void percentTextSingle(float v, char* text, std::size_t maxChars);
// "on" for any value but 0, else "off".
void onOffText(float v, char* text, std::size_t maxChars);
// "on" for a value above 0, else "off".
void onAbove0Text(float v, char* text, std::size_t maxChars);
// The value with two decimals, "%.2f".
void twoDecimalsText(float v, char* text, std::size_t maxChars);
// A quantity with one decimal, "%.1f": a minus sign below 0, none above.
void tenthsText(double value, char* text, std::size_t maxChars);
