// One row per parameter: everything hosts and editors are told about it. A
// plug-in's table of these rows, in index order, is the one place its
// parameters are described; BankedEffect answers the host from it.
#pragma once

#include <cstddef>
#include <span>

// Writes the text of a normalized value: at most maxChars characters and the
// terminator.
using ValueText = void (*)(float value, char* text, std::size_t maxChars);

enum class ParameterKind {
    Continuous,
    Switch,    // off at 0, on otherwise
    ReadOnly,  // an index a reading or a spare slot occupies: never automated
};

struct ParameterInfo {
    const char* name;           // what hosts list, at most 8 characters
    const char* fullName;       // the name in full, for hosts that show more
    const char* label;          // true unit of the display text ("ms", "dB", "%", "Hz"), or ""
    ValueText text;             // the display text hosts get
    float defaultValue;         // its value in a fresh program; what a control-click on its fader sets
    ParameterKind kind = ParameterKind::Continuous;
    const char* shortLabel = nullptr;  // at most 7 characters, where the name is longer
};

using ParameterTable = std::span<const ParameterInfo>;
