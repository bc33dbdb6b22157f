// The reverb's value read-outs: the texts the editor shows under its faders,
// also offered to hosts as parameter display texts. Each takes the normalized
// value and writes at most maxChars characters plus the terminator.
#pragma once

#include <cstddef>

namespace reverb {

// "%d" of v * 100, truncated (0 to 100).
void percentText(float v, char* text, std::size_t maxChars);
// Milliseconds of pre-delay, "%d" of v * 500, truncated (0 to 500).
void preDelayText(float v, char* text, std::size_t maxChars);
// Comb feedback times 1000, "%.0f" (700 to 980).
void roomSizeText(float v, char* text, std::size_t maxChars);
// Shelf gain in dB with one decimal and no plus sign (-20.0 to 20.0).
void shelfGainText(float v, char* text, std::size_t maxChars);

}  // namespace reverb
