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
    {"Attack", "Attack", "ms", attackText, 0.1f},
    {"Release", "Release", "ms", releaseText, 0.2f},
    {"Thresh", "Threshold", "", thresholdText, 0.8f},
    {"Ratio L", "Ratio Left", "", ratioText, 0.7f},
    {"Ratio R", "Ratio Right", "", ratioText, 0.7f},
    {"Master", "Master Level", "", masterLevelText, 0.5f},
    {"Mono", "Mono Input", "", onOffText, 0.0f, Switch},
};

}  // namespace compressor
