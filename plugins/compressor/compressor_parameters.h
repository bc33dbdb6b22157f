// The compressor's parameters: indices, factory values, host names and the
// read-out texts the editor and the host show.
#pragma once

#include <cstddef>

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

constexpr float kFactoryValues[kNumParams] = {0.1f, 0.2f, 0.8f, 0.7f, 0.7f, 0.5f, 0.0f};

// Hosts receive the first kVstMaxParamStrLen characters of each.
constexpr const char* kParamNames[kNumParams] = {" Attack  ",      " Release  ",       " Threshold  ",
                                                 " Ratio Left  ",  " Ratio Right  ",   " Master Level  ",
                                                 "Mono"};

// Read-out texts, shared by the host's display texts and the editor. Each
// writes at most maxChars characters plus the terminator.

// Attack or release reading (milliseconds / 100): whole milliseconds, at
// least two digits.
void formatMilliseconds(char* text, std::size_t maxChars, float reading) noexcept;
// Threshold parameter on the skin's scale: -30.0 at 0 up to -0.0 at 1.
void formatThreshold(char* text, std::size_t maxChars, float value) noexcept;
// Ratio parameter on the skin's scale: 6.55 at 0 down to 1.00 at 1.
void formatRatio(char* text, std::size_t maxChars, float value) noexcept;
// Master level parameter: -10.0 at 0, 0.0 at 0.5, 10.0 at 1.
void formatMasterLevel(char* text, std::size_t maxChars, float value) noexcept;

}  // namespace compressor
