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

// Delay time on the skin's scale: "%d" of v * 2000, truncated (0 to 2000).
inline void delayTimeText(float v, char* text, std::size_t maxChars) {
    formatHostText(text, maxChars, "%d", static_cast<int>(v * 2000.0f));
}

inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Delay L", "", delayTimeText, 0.5f},
    {"Delay R", "", delayTimeText, 0.5f},
    {"Fdbk L", "%", percentTextSingle, 0.2f},
    {"Fdbk R", "%", percentTextSingle, 0.2f},
    {"Level L", "%", percentTextSingle, 0.75f},
    {"Level R", "%", percentTextSingle, 0.75f},
    {"FiltOn L", "", onAbove0Text, 0.0f},
    {"FiltOn R", "", onAbove0Text, 0.0f},
    {"Filter L", "", twoDecimalsText, 0.55f},
    {"Filter R", "", twoDecimalsText, 0.55f},
    {"X-Mix", "%", percentTextSingle, 0.0f},
    {"Dry L", "%", percentTextSingle, 0.0f},
    {"Dry R", "%", percentTextSingle, 0.0f},
    {"Mono", "", onAbove0Text, 0.0f},
};

}  // namespace delay
