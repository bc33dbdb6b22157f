// The compressor's parameters: one row each with the host's name, unit and
// text and the value of a fresh program, which every factory program holds;
// and the read-out texts the editor and the host share.
#pragma once

#include <cstddef>

#include "parameter_info.h"
#include "parameter_texts.h"

namespace compressor {

enum Param : int {
    kAttack = 0,
    kRelease,
    kThreshold,
    kRatioLeft,
    kRatioRight,
    kMasterLevel,
    kMono,
    kNumParams,
    // Read-only readings for the editor, through getParameter.
    kAttackReading = 10,
    kReleaseReading,
    kInputLeftReading,
    kInputRightReading,
    kOutputLeftReading,
    kOutputRightReading,
    kGainLeftReading,
    kGainRightReading,
};

constexpr int kNumPrograms = 10;

// Attack or release reading (milliseconds / 100): whole milliseconds, at
// least two digits.
void millisecondsText(float reading, char* text, std::size_t maxChars);
// The attack and release parameters as the same milliseconds.
void attackText(float v, char* text, std::size_t maxChars);
void releaseText(float v, char* text, std::size_t maxChars);
// Threshold parameter on the skin's scale: -30.0 at 0 up to -0.0 at 1.
void thresholdText(float v, char* text, std::size_t maxChars);
// Ratio parameter on the skin's scale: 6.55 at 0 down to 1.00 at 1.
void ratioText(float v, char* text, std::size_t maxChars);
// Master level parameter: -10.0 at 0, 0.0 at 0.5, 10.0 at 1.
void masterLevelText(float v, char* text, std::size_t maxChars);

// The editor's texts serve the host too. The threshold, ratio and master
// scales are the skin's, not true dB or ratios, so only the times carry a unit.
using enum ParameterKind;
inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Attack", "Attack", "ms", attackText, 0.1f, Continuous, nullptr, "attack", inUnits("ms", 0.0, 500.0)},
    {"Release", "Release", "ms", releaseText, 0.2f, Continuous, nullptr, "release", inUnits("ms", 0.0, 5000.0)},
    {"Thresh", "Threshold", "", thresholdText, 0.8f, Continuous, nullptr, "threshold"},
    {"Ratio L", "Ratio Left", "", ratioText, 0.7f, Continuous, nullptr, "ratio_l"},
    {"Ratio R", "Ratio Right", "", ratioText, 0.7f, Continuous, nullptr, "ratio_r"},
    {"Master", "Master Level", "", masterLevelText, 0.5f, Continuous, nullptr, "master"},
    {"Mono", "Mono Input", "", onOffText, 0.0f, Switch, nullptr, "mono"},
};

// The six meters: shaped input and output peaks, raw gains (1 is no
// reduction). They move once the left input has held a peak. (The attack and
// release readings follow the settings, not the audio.)
inline constexpr ReadingInfo kReadings[] = {
    {kInputLeftReading, "input_l", "Left Input Meter", 0.0f, 1.0f, true},
    {kInputRightReading, "input_r", "Right Input Meter", 0.0f, 1.0f},
    {kOutputLeftReading, "output_l", "Left Output Meter", 0.0f, 1.0f},
    {kOutputRightReading, "output_r", "Right Output Meter", 0.0f, 1.0f},
    {kGainLeftReading, "gain_l", "Left Gain", 0.0f, 1.0f},
    {kGainRightReading, "gain_r", "Right Gain", 0.0f, 1.0f},
};

}  // namespace compressor
