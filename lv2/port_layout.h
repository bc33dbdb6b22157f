// The ports of a Marvex plug-in in LV2, in index order: the stereo audio
// inputs and outputs, then a control input for every parameter that has a
// port symbol (in parameter order), then a control output for every reading.
// The DSP, the editor and the description generator all count from here, so
// a port index means the same thing in each.
#pragma once

#include <cstdint>

#include "parameter_info.h"

class PortLayout {
public:
    static constexpr std::uint32_t kLeftIn = 0, kRightIn = 1, kLeftOut = 2, kRightOut = 3;
    static constexpr std::uint32_t kAudioPorts = 4;
    static constexpr std::uint32_t kMaxControls = 48;
    static constexpr std::uint32_t kNoPort = 0xFFFFFFFFu;

    // Rows beyond kMaxControls are left out (no plug-in comes near).
    PortLayout(ParameterTable parameters, ReadingTable readings);

    std::uint32_t portCount() const { return kAudioPorts + inputCount + readingCount; }
    std::uint32_t controlInputCount() const { return inputCount; }
    std::uint32_t readingPortCount() const { return readingCount; }
    std::uint32_t firstReadingPort() const { return kAudioPorts + inputCount; }

    // The parameter a control input sets; -1 for any other port.
    std::int32_t parameterAt(std::uint32_t port) const;
    // Its table row; null for any other port.
    const ParameterInfo* parameterRowAt(std::uint32_t port) const;
    // The reading a control output shows; null for any other port.
    const ReadingInfo* readingAt(std::uint32_t port) const;
    // The control input of a parameter, or kNoPort.
    std::uint32_t portOfParameter(std::int32_t index) const;

private:
    ParameterTable parameters;
    ReadingTable readings;
    std::uint32_t inputCount = 0;
    std::uint32_t readingCount = 0;
    std::int32_t inputParameter[kMaxControls] = {};
};

// A parameter's port value: true units where the row gives them, else the
// normalized value itself.
inline float portValue(const ParameterInfo& row, float normalized) {
    if (row.port.isIdentity()) return normalized;
    return static_cast<float>(row.port.offset + row.port.scale * static_cast<double>(normalized));
}

// The normalized value of a port value (not clamped: the effect's record
// entry clamps it, and drops NaN).
inline float normalizedValue(const ParameterInfo& row, float port) {
    if (row.port.isIdentity()) return port;
    return static_cast<float>((static_cast<double>(port) - row.port.offset) / row.port.scale);
}
