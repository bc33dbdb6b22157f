// The delay's parameters: one row each with the host's name, unit and text
// and the value of a fresh program, which every factory program holds.
#pragma once

#include <cstddef>

#include "host_text.h"
#include "parameter_info.h"
#include "parameter_texts.h"

namespace delay {

enum Param : int {
    kDelayLeft = 0,
    kDelayRight,
    kFeedbackLeft,
    kFeedbackRight,
    kLevelLeft,
    kLevelRight,
    kFilterOnLeft,
    kFilterOnRight,
    kFilterLeft,
    kFilterRight,
    kCrossMix,
    kDryLeft,
    kDryRight,
    kMonoInput,
    kNumParams,
    // Read-only meter readings for the editor.
    kMeterLeft = 20,
    kMeterRight = 21,
};

constexpr int kNumPrograms = 10;

// The delay time in seconds: the ring holds two positions per frame over
// twice the rate, so a value v reads v seconds back.
constexpr double delaySeconds(float v) { return static_cast<double>(v); }

// Delay time on the skin's scale, as the editor shows it: "%d" of v * 2000,
// truncated (0 to 2000).
inline void delayTimeText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(v * 2000.0f));
}
// The delay time hosts show, in milliseconds.
inline void delayMillisecondsText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%.1f", delaySeconds(v) * 1000.0);
}

using enum ParameterKind;
constexpr PortUnit kDelayMilliseconds = inUnits("ms", 0.0, 1000.0);
inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Delay L", "Left Delay Time", "ms", delayMillisecondsText, 0.5f, Continuous, nullptr, "delay_l", kDelayMilliseconds},
    {"Delay R", "Right Delay Time", "ms", delayMillisecondsText, 0.5f, Continuous, nullptr, "delay_r", kDelayMilliseconds},
    {"Fdbk L", "Left Feedback", "%", percentTextSingle, 0.2f, Continuous, nullptr, "feedback_l", kPercent},
    {"Fdbk R", "Right Feedback", "%", percentTextSingle, 0.2f, Continuous, nullptr, "feedback_r", kPercent},
    {"Level L", "Left Delay Level", "%", percentTextSingle, 0.75f, Continuous, nullptr, "level_l", kPercent},
    {"Level R", "Right Delay Level", "%", percentTextSingle, 0.75f, Continuous, nullptr, "level_r", kPercent},
    {"FiltOn L", "Left Filter On", "", onAbove0Text, 0.0f, Switch, "FltOn L", "filter_on_l"},
    {"FiltOn R", "Right Filter On", "", onAbove0Text, 0.0f, Switch, "FltOn R", "filter_on_r"},
    {"Filter L", "Left Filter", "", twoDecimalsText, 0.55f, Continuous, "Filt L", "filter_l"},
    {"Filter R", "Right Filter", "", twoDecimalsText, 0.55f, Continuous, "Filt R", "filter_r"},
    {"X-Mix", "Cross-Mix", "%", percentTextSingle, 0.0f, Continuous, nullptr, "cross_mix", kPercent},
    {"Dry L", "Left Dry Level", "%", percentTextSingle, 0.0f, Continuous, nullptr, "dry_l", kPercent},
    {"Dry R", "Right Dry Level", "%", percentTextSingle, 0.0f, Continuous, nullptr, "dry_r", kPercent},
    {"Mono", "Mono Input", "", onAbove0Text, 0.0f, Switch, nullptr, "mono"},
};

// The output meters. The editor moves them once the left channel has held a peak.
inline constexpr ReadingInfo kReadings[] = {
    {kMeterLeft, "meter_l", "Left Output Meter", 0.0f, 1.0f, true},
    {kMeterRight, "meter_r", "Right Output Meter", 0.0f, 1.0f},
};

}  // namespace delay
