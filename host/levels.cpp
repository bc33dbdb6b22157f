#include "levels.h"

#include <cstdio>

std::string decibelText(double linear) {
    // Below -200 dBFS nothing is audible or survives in any integer format:
    // such output (traces of denormal guards, say) is silence.
    if (!(linear >= kSilenceFloor)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(linear));
    return text;
}
