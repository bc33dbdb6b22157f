// The delay's parameters: indices, factory values and host names.
#pragma once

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

constexpr float kFactoryValues[kNumParams] = {0.5f, 0.5f, 0.2f, 0.2f, 0.75f, 0.75f, 0.0f,
                                              0.0f, 0.55f, 0.55f, 0.0f, 0.0f, 0.0f, 0.0f};

constexpr const char* kParamNames[kNumParams] = {"Delay L",  "Delay R",  "Fdbk L", "Fdbk R", "Level L",
                                                 "Level R",  "FiltOn L", "FiltOn R", "Filter L", "Filter R",
                                                 "X-Mix",    "Dry L",    "Dry R",  "Mono"};

}  // namespace delay
