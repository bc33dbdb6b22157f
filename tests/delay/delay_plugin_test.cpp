/*
 * Checks DelayPlugin's host-facing side: the factory program it starts on, how edits and names are
 * stored per program, and the texts it reports for parameter names, labels and displays. Each test
 * builds its own instance on quietHost. display() reads getParamDisplay into a zeroed buffer and
 * returns it as a std::string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "delay_fixture.h"

using namespace delay;

namespace {

std::string display(DelayPlugin& d, int index) {
    // Zeroed so the string stays terminated even if nothing is written.
    char text[64] = {};
    d.getParamDisplay(index, text);
    return text;
}

TEST(DelayPlugin, StartsOnTheFactoryProgram) {
    DelayPlugin d(quietHost);
    EXPECT_EQ(d.getProgram(), 0);
    for (int i = 0; i < kNumParams; ++i) {
        // The two filter coefficients start at 0.55 rather than their kParameters defaults.
        const float expected = (i == kFilterLeft || i == kFilterRight) ? 0.55f : kParameters[i].defaultValue;
        EXPECT_FLOAT_EQ(d.getParameter(i), expected) << i;
    }
    for (int p = 0; p < kNumPrograms; ++p) {
        char name[32];
        ASSERT_TRUE(d.getProgramNameIndexed(0, p, name));
        // Names run "Basic Delay 01" to "Basic Delay NN", padded with a zero below 10.
        EXPECT_EQ(std::string(name), "Basic Delay " + std::string(p < 9 ? "0" : "") + std::to_string(p + 1));
    }
    EXPECT_EQ(d.getParameter(kMeterLeft), 0.0f);
    EXPECT_EQ(d.getParameter(kMeterRight), 0.0f);
    // 14, the number of parameters that setPureDelay sets, and −1 both read 0.
    EXPECT_EQ(d.getParameter(14), 0.0f);
    EXPECT_EQ(d.getParameter(-1), 0.0f);
}

TEST(DelayPlugin, EditsStayWithTheirProgram) {
    DelayPlugin d(quietHost);
    d.setProgram(2);
    d.setParameter(kFeedbackLeft, 0.6f);
    char name[] = "Slapback";
    d.setProgramName(name);
    d.setProgram(5);
    // Program 5 still holds its own feedback of 0.2, so the edit stayed with program 2.
    EXPECT_FLOAT_EQ(d.getParameter(kFeedbackLeft), 0.2f);
    d.setProgram(2);
    EXPECT_FLOAT_EQ(d.getParameter(kFeedbackLeft), 0.6f);
    char read[32];
    d.getProgramName(read);
    EXPECT_STREQ(read, "Slapback");
    d.getProgramNameIndexed(0, 5, read);
    EXPECT_STREQ(read, "Basic Delay 06");
    // Checks only that an index past the parameters does not crash.
    d.setParameter(99, 0.3f);  // ignored
}

TEST(DelayPlugin, HostTextsShowTrueUnits) {
    DelayPlugin d(quietHost);
    EXPECT_EQ(display(d, kDelayLeft), "500.0");  // the editor's read-out shows 1000 on its scale
    EXPECT_EQ(display(d, kFeedbackRight), "20");
    EXPECT_EQ(display(d, kLevelLeft), "75");
    EXPECT_EQ(display(d, kFilterOnLeft), "off");
    EXPECT_EQ(display(d, kMonoInput), "off");
    EXPECT_EQ(display(d, kFilterLeft), "0.55");
    d.setParameter(kMonoInput, 1.0f);
    EXPECT_EQ(display(d, kMonoInput), "on");
    d.setParameter(kDelayLeft, 0.0f);
    // 0.5 shows "500.0" and the 0.0001 minimum shows "0.1", so the displayed milliseconds are the
    // value × 1000.
    EXPECT_EQ(display(d, kDelayLeft), "0.1");

    char text[64];
    d.getParamName(kFeedbackRight, text);
    EXPECT_STREQ(text, "Fdbk R");
    d.getParamLabel(kDryLeft, text);
    EXPECT_STREQ(text, "%");
    d.getParamLabel(kDelayLeft, text);
    EXPECT_STREQ(text, "ms");
    std::strcpy(text, "keep");
    d.getParamName(kMeterLeft, text);  // a reading, not a parameter: the host's text stays
    EXPECT_STREQ(text, "keep");
}

}  // namespace
