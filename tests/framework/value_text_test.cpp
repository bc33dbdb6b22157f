/*
 * Checks the effect base's value formatters through a bare effect that returns each one's text as
 * a string. Each formatter writes into a 32-byte buffer, and the expected strings fix the widths.
 * Floats take eight characters, integers are right-aligned in seven, and magnitudes out of range
 * give a fixed placeholder. Decibel text is 20·log10 of a gain, with minus infinity shown at or
 * below zero. Hertz and millisecond text are checked at one value each.
 */
#include <gtest/gtest.h>

#include <string>

#include "effect_base_ext.h"

namespace {

class BareEffect : public EffectBaseExt {
public:
    BareEffect() : EffectBaseExt(nullptr, 1, 1) {}
    void process(float**, float**, VstInt32) override {}

    std::string floatText(float v) { return run([&](char* t) { formatFloat(v, t); }); }
    std::string longText(VstInt32 v) { return run([&](char* t) { formatLong(v, t); }); }
    std::string decibelText(float v) { return run([&](char* t) { formatDecibel(v, t); }); }
    std::string hertzText(float v) { return run([&](char* t) { formatHertz(v, t); }); }
    std::string msText(float v) { return run([&](char* t) { formatMilliseconds(v, t); }); }

private:
    template <typename F>
    std::string run(F f) {
        // Filling with 'x' makes any character the formatter did not write show up in the result.
        // Returning the array reads up to the formatter's terminator.
        char text[32];
        std::fill(std::begin(text), std::end(text), 'x');
        f(text);
        return text;
    }
};

TEST(ValueText, FloatIsEightCharactersWithTruncatedDigits) {
    BareEffect e;
    EXPECT_EQ(e.floatText(0.25f), "0.250000");
    EXPECT_EQ(e.floatText(12.5f), "12.50000");
    EXPECT_EQ(e.floatText(-3.5f), "-3.50000");
    EXPECT_EQ(e.floatText(0.0f), "0.000000");
    EXPECT_EQ(e.floatText(1234567.0f), "1234567.");
    // From 1e8 up in magnitude, of either sign, the float text is the placeholder.
    EXPECT_EQ(e.floatText(-1e8f), " Huge!  ");
    EXPECT_EQ(e.floatText(1e9f), " Huge!  ");
}

TEST(ValueText, FloatKeepsTheLeadingDigitWhenTheIntegerPartFillsTheWidth) {
    BareEffect e;
    // When the integer part takes all eight characters, the point is dropped rather than a digit.
    EXPECT_EQ(e.floatText(12345678.0f), "12345678");
    EXPECT_EQ(e.floatText(10000000.0f), "10000000");
    EXPECT_EQ(e.floatText(99999992.0f), "99999992");  // the largest float under the limit
    EXPECT_EQ(e.floatText(-1234567.0f), "-1234567");
    EXPECT_EQ(e.floatText(-9999999.0f), "-9999999");
    EXPECT_EQ(e.floatText(-1000000.5f), "-1000000");
    // One digit less still has room for the point.
    EXPECT_EQ(e.floatText(9999999.0f), "9999999.");
    // The sign and six digits take seven characters, then the point, leaving no room for the
    // fraction.
    EXPECT_EQ(e.floatText(-999999.5f), "-999999.");
    EXPECT_EQ(e.floatText(-99999.25f), "-99999.2");
}

TEST(ValueText, LongDecibelHertzMilliseconds) {
    BareEffect e;
    // 123 is padded with four spaces to seven characters. 100000000 already gives the placeholder.
    EXPECT_EQ(e.longText(123), "    123");
    EXPECT_EQ(e.longText(100000000), " Huge!  ");
    EXPECT_EQ(e.longText(-5), "     -5");
    // Zero and negative gains have no logarithm, so the text shows minus infinity.
    EXPECT_EQ(e.decibelText(0.0f), "  -oo   ");
    EXPECT_EQ(e.decibelText(-1.0f), "  -oo   ");
    EXPECT_EQ(e.decibelText(1.0f), "0.000000");
    // 20 times log10(10) is 20.
    EXPECT_EQ(e.decibelText(10.0f), "20.00000");
    EXPECT_EQ(e.hertzText(0.0f), "0.000000");
    // Both expected values agree with a sample count at a rate of 44100: 44100 / 441 = 100 Hz, and
    // 4410 / 44.1 = 100 ms.
    EXPECT_EQ(e.hertzText(441.0f), "100.0000");
    EXPECT_EQ(e.msText(4410.0f), "100.0000");
}

}  // namespace
