// The reverb's parameters (one row each: the host's name, unit and text, and
// the value of a fresh program) and its sixteen factory programs.
#pragma once

#include <cstddef>

#include "banked_effect.h"
#include "parameter_info.h"
#include "parameter_texts.h"

namespace reverb {

enum Param : int {
    kSpare = 0,  // kept for saved sessions; carries no meaning
    kPreDelay,
    kRoomSize,
    kDamping,
    kWidth,
    kWetMix,
    kHighShelf,
    kMeterLeft,  // read-only meters share the parameter indices
    kMeterRight,
    kLowShelf,
    kBalance,
    kMonoInput,
    kNumParams,
};

constexpr int kNumPrograms = 16;

// The texts the host and the editor's read-outs show. The products are taken
// in double precision: a stored 0.32 lies just below 0.32, so its pre-delay
// reads 159 ms, as the editor has always shown it.
// Milliseconds of pre-delay, "%d" of v * 500, truncated (0 to 500).
void preDelayText(float v, char* text, std::size_t maxChars);
// Comb feedback times 1000, "%.0f" (700 to 980).
void roomSizeText(float v, char* text, std::size_t maxChars);
// Shelf gain in dB with one decimal and no plus sign (-20.0 to 20.0).
void shelfGainText(float v, char* text, std::size_t maxChars);
// -100 full left, 0 centre, 100 full right.
void balanceText(float v, char* text, std::size_t maxChars);

using enum ParameterKind;
inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Spare", "Spare (unused)", "", twoDecimalsText, 0.0f, ReadOnly},
    {"PreDelay", "Pre-Delay", "ms", preDelayText, 0.0f, Continuous, "PreDly", "pre_delay", inUnits("ms", 0.0, 500.0)},
    {"Size", "Room Size", "", roomSizeText, 0.95f, Continuous, nullptr, "room_size"},
    {"Damping", "Damping", "%", percentText, 0.5f, Continuous, nullptr, "damping", kPercent},
    {"Width", "Stereo Width", "%", percentText, 1.0f, Continuous, nullptr, "width", kPercent},
    {"Mix", "Wet Mix", "%", percentText, 0.5f, Continuous, nullptr, "mix", kPercent},
    {"High", "High Shelf", "dB", shelfGainText, 0.5f, Continuous, nullptr, "high_shelf", inUnits("db", -20.0, 20.0)},
    {"Meter L", "Left Input Meter (read-only)", "", twoDecimalsText, 0.0f, ReadOnly},
    {"Meter R", "Right Input Meter (read-only)", "", twoDecimalsText, 0.0f, ReadOnly},
    {"Low", "Low Shelf", "dB", shelfGainText, 0.5f, Continuous, nullptr, "low_shelf", inUnits("db", -20.0, 20.0)},
    {"Balance", "Balance", "", balanceText, 0.5f, Continuous, nullptr, "balance", inUnits("pc", -100.0, 100.0)},
    {"Mono", "Mono Input", "", onOffText, 0.0f, Switch, nullptr, "mono"},
};

// The input meters, at their parameter indices.
inline constexpr ReadingInfo kReadings[] = {
    {kMeterLeft, "meter_l", "Left Input Meter", 0.0f, 1.0f},
    {kMeterRight, "meter_r", "Right Input Meter", 0.0f, 1.0f},
};

using Program = NamedProgram<kNumParams>;

// Program 0 is the fresh program. The others differ from it in pre-delay,
// room size and damping.
inline constexpr Program kPrograms[kNumPrograms] = {
    freshProgram<kNumParams>("Hall Voice", kParameters),
    // spare, pre-delay, size, damping, width, mix, high, meter L, meter R, low, balance, mono
    {"Big Ambience", {0.0f, 0.32f, 0.97f, 0.68f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Big Bright Hall", {0.0f, 0.1f, 0.99f, 0.14f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Cathedral - 8s", {0.0f, 0.04f, 1.0f, 0.88f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Church", {0.0f, 0.24f, 0.96f, 0.87f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Huge Warm Hall", {0.0f, 0.32f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Modern Hall", {0.0f, 0.44f, 0.89f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Drum Hall", {0.0f, 0.04f, 0.33f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Small Warm Hall", {0.0f, 0.1f, 0.89f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Big Snare", {0.0f, 0.0f, 0.93f, 0.95f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Large Drum Room", {0.0f, 0.05f, 0.9f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Pop Ballad Vox", {0.0f, 0.72f, 0.64f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Nice Vocal", {0.0f, 0.1f, 0.61f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Acoustic Guitar", {0.0f, 0.0f, 0.74f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Large Room", {0.0f, 0.1f, 0.89f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
    {"Small Room", {0.0f, 0.0f, 0.43f, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}},
};

}  // namespace reverb
