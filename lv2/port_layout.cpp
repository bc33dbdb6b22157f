/*
 * Builds the port map once from the parameter and reading tables, then answers lookups both ways:
 * from a port to its parameter, table row or reading, and from a parameter back to its port.
 */
#include "port_layout.h"

PortLayout::PortLayout(ParameterTable parameterRows, ReadingTable readingRows)
    : parameters(parameterRows), readings(readingRows) {
    // Only rows with a symbol get a port, so port 4 + k sets parameter inputParameter[k]; if rows
    // 0 and 2 have symbols, ports 4 and 5 set parameters 0 and 2.
    for (std::size_t i = 0; i < parameters.size() && inputCount < kMaxControls; ++i)
        if (parameters[i].symbol) inputParameter[inputCount++] = static_cast<std::int32_t>(i);
    readingCount = static_cast<std::uint32_t>(readings.size());
    // Readings get the control slots the inputs left: with 46 inputs, at most 2 reading ports.
    if (readingCount > kMaxControls - inputCount) readingCount = kMaxControls - inputCount;
}

std::int32_t PortLayout::parameterAt(std::uint32_t port) const {
    if (port < kAudioPorts || port - kAudioPorts >= inputCount) return -1;
    return inputParameter[port - kAudioPorts];
}

const ParameterInfo* PortLayout::parameterRowAt(std::uint32_t port) const {
    const std::int32_t index = parameterAt(port);
    return index >= 0 ? &parameters[static_cast<std::size_t>(index)] : nullptr;
}

const ReadingInfo* PortLayout::readingAt(std::uint32_t port) const {
    if (port < firstReadingPort() || port - firstReadingPort() >= readingCount) return nullptr;
    return &readings[port - firstReadingPort()];
}

std::uint32_t PortLayout::portOfParameter(std::int32_t index) const {
    for (std::uint32_t i = 0; i < inputCount; ++i)
        if (inputParameter[i] == index) return kAudioPorts + i;
    return kNoPort;
}
