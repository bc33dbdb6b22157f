// The base's value-to-text helpers: fixed 8-character read-outs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "effect_base.h"
#include "host_text.h"

namespace {
// This is eight characters, the full read-out width, shown in place of a number too large to fit.
constexpr const char* kHuge = " Huge!  ";
constexpr int kWidth = 8;
}  // namespace

// A gain of 0.5 reads -6.02 through 20 log10. Zero or negative gain has no decibel value and shows
// minus infinity.
void EffectBase::formatDecibel(float value, char* text) {
    if (value > 0.0f)
        formatFloat(20.0f * std::log10(value), text);
    else
        copyHostText(text, "  -oo   ", kWidth);
}

void EffectBase::formatHertz(float samples, char* text) {
    // The value is a count of samples per cycle: 100 samples at 44100 Hz read 441, and zero
    // samples read 0 instead of dividing by zero.
    formatFloat(samples == 0.0f ? 0.0f : getSampleRate() / samples, text);
}

void EffectBase::formatMilliseconds(float samples, char* text) {
    // For example, 441 samples at 44100 Hz read 10.
    formatFloat(samples * 1000.0f / getSampleRate(), text);
}

void EffectBase::formatLong(VstInt32 value, char* text) {
    // Digits are right-aligned in seven places; nine or more digits do not fit and show the Huge
    // text.
    if (value < 100000000) {
        char scratch[16];
        std::snprintf(scratch, sizeof scratch, "%7d", value);
        copyHostText(text, scratch, kWidth);
    } else {
        copyHostText(text, kHuge, kWidth);
    }
}

void EffectBase::formatFloat(float value, char* text) {
    if (!text) return;
    const bool negative = value < 0.0f;
    const double w = std::fabs(static_cast<double>(value));
    // A minus sign takes one of the eight places, so negative values allow one digit fewer.
    const double limit = negative ? 9999999.0 : 99999999.0;
    if (!(w <= limit)) {  // also catches NaN
        copyHostText(text, kHuge, kWidth);
        return;
    }

    // Eight integer digits (seven after a minus sign) fill the width: the
    // point and the fraction have no room left.
    const double integerPart = std::floor(w);
    if (integerPart >= (negative ? 1e6 : 1e7)) {
        char whole[16];
        std::snprintf(whole, sizeof whole, "%s%.0f", negative ? "-" : "", integerPart);
        copyHostText(text, whole, kWidth);
        return;
    }

    // Integer part, built right to left into the tail of a scratch buffer.
    char digits[32];
    int start = sizeof digits - 1;
    digits[start] = '\0';
    // counter holds the characters used so far against kWidth, the minus sign included.
    int counter = negative ? 1 : 0;
    double integer = integerPart;
    digits[--start] = '.';
    digits[--start] = static_cast<char>('0' + static_cast<int>(std::fmod(integer, 10.0)));
    // This counts the point and the units digit. For 12.5 the buffer now holds "2." with counter
    // 2, and the loop adds "1" to reach 3.
    counter += 2;
    integer *= 0.1;
    while (integer >= 1.0 && counter < kWidth) {
        digits[--start] = static_cast<char>('0' + static_cast<int>(std::fmod(integer, 10.0)));
        ++counter;
        integer *= 0.1;
    }
    if (negative) digits[--start] = '-';

    char out[32];
    std::snprintf(out, sizeof out, "%s", digits + start);

    if (counter < kWidth) {
        const int n = kWidth - counter;
        // The remaining width goes to fraction digits: 12.5 gives n = 5 and f = 50000, so the
        // read-out becomes 12.50000, and -2.5 becomes -2.50000.
        double f = std::fmod(w, 1.0) * std::pow(10.0, n);
        char fraction[16];
        for (int i = n - 1; i >= 0; --i) {
            // Digits come off the right end with fmod and division by ten. Once f is 0, as for a
            // whole value such as 7.0, every remaining place is '0'.
            if (f <= 0.0) {
                fraction[i] = '0';
            } else {
                fraction[i] = static_cast<char>('0' + static_cast<int>(std::fmod(f, 10.0)));
                f *= 0.1;
            }
        }
        fraction[n] = '\0';
        std::strncat(out, fraction, sizeof out - std::strlen(out) - 1);
    }
    copyHostText(text, out, kWidth);
}
