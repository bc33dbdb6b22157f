// One row per parameter: everything hosts and editors are told about it. A
// plug-in's table of these rows, in index order, is the one place its
// parameters are described; BankedEffect answers the host from it, and the
// LV2 descriptions are written from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Writes the text of a normalized value: at most maxChars characters and the
// terminator.
using ValueText = void (*)(float value, char* text, std::size_t maxChars);

enum class ParameterKind {
    Continuous,
    Switch,    // off at 0, on otherwise
    ReadOnly,  // an index a reading or a spare slot occupies: never automated
};

// A parameter's value in true units, for formats whose control ports carry
// them (LV2): offset + scale x the normalized value, and back. Given only
// where that round trip returns every factory value exactly (the tests check
// it); a parameter without one shows the normalized value, 0 to 1.
struct PortUnit {
    const char* unit = nullptr;  // the LV2 unit's local name ("ms", "db", "pc", "hz"), or none
    double offset = 0.0;         // the value at 0
    double scale = 1.0;          // the span from 0 to 1

    bool isIdentity() const { return offset == 0.0 && scale == 1.0; }
};

// lowest at 0 to highest at 1.
constexpr PortUnit inUnits(const char* unit, double lowest, double highest) {
    return {unit, lowest, highest - lowest};
}
inline constexpr PortUnit kPercent = inUnits("pc", 0.0, 100.0);

struct ParameterInfo {
    const char* name;           // what hosts list, at most 8 characters
    const char* fullName;       // the name in full, for hosts that show more
    const char* label;          // true unit of the display text ("ms", "dB", "%", "Hz"), or ""
    ValueText text;             // the display text hosts get
    float defaultValue;         // its value in a fresh program; what a control-click on its fader sets
    ParameterKind kind = ParameterKind::Continuous;
    const char* shortLabel = nullptr;  // at most 7 characters, where the name is longer
    // Its LV2 port symbol ([a-z_][a-z0-9_]*). Saved sessions refer to ports by
    // it: never rename one. Read-only rows have none (no input port).
    const char* symbol = nullptr;
    PortUnit port = {};  // the port's true units; none: 0 to 1
};

using ParameterTable = std::span<const ParameterInfo>;

// A value the audio drives that the effect reports through getParameter at an
// index of its own (meters, LFO positions): what the editor's meters and
// moving read-outs show, and LV2 hosts get on an output port.
struct ReadingInfo {
    std::int32_t index;  // its getParameter index
    const char* symbol;  // its LV2 port symbol
    const char* name;
    float minimum;
    float maximum;
    // The editor feeds its live controls only while this reading is not 0
    // (before the first block it is 0, and the controls keep their places).
    bool gatesEditor = false;
};

using ReadingTable = std::span<const ReadingInfo>;
