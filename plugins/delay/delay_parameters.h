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
inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Delay L", "Left Delay Time", "ms", delayMillisecondsText, 0.5f},
    {"Delay R", "Right Delay Time", "ms", delayMillisecondsText, 0.5f},
    {"Fdbk L", "Left Feedback", "%", percentTextSingle, 0.2f},
    {"Fdbk R", "Right Feedback", "%", percentTextSingle, 0.2f},
    {"Level L", "Left Delay Level", "%", percentTextSingle, 0.75f},
    {"Level R", "Right Delay Level", "%", percentTextSingle, 0.75f},
    {"FiltOn L", "Left Filter On", "", onAbove0Text, 0.0f, Switch, "FltOn L"},
    {"FiltOn R", "Right Filter On", "", onAbove0Text, 0.0f, Switch, "FltOn R"},
    {"Filter L", "Left Filter", "", twoDecimalsText, 0.55f, Continuous, "Filt L"},
    {"Filter R", "Right Filter", "", twoDecimalsText, 0.55f, Continuous, "Filt R"},
    {"X-Mix", "Cross-Mix", "%", percentTextSingle, 0.0f},
    {"Dry L", "Left Dry Level", "%", percentTextSingle, 0.0f},
    {"Dry R", "Right Dry Level", "%", percentTextSingle, 0.0f},
    {"Mono", "Mono Input", "", onAbove0Text, 0.0f, Switch},
};

}  // namespace delay
