// The flanger's and chorus's read-out texts: what the editor shows under its
// faders and what hosts get as display texts. Each takes the normalized value
// and writes at most maxChars characters plus the terminator.
#pragma once

#include <cstddef>

namespace modulated {

// "%d" of v * 100, the product taken in double precision: values just below
// a whole percentage show the lower number (0.7f shows 69).
void percentText(float v, char* text, std::size_t maxChars);
// A scale for the eye from -10.0 through 0.0 (unity) to 10.0, not decibels.
void gainText(float v, char* text, std::size_t maxChars);

}  // namespace modulated
