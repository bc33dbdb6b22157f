#include "common_options.h"

PluginSettings pluginSettingsFrom(const ParsedArgs& args) {
    PluginSettings settings;
    settings.program = args.value("--program");
    settings.assignments = args.values("--set");
    return settings;
}

int blockSizeFrom(const ParsedArgs& args) {
    const auto text = args.value("--block");
    return text ? static_cast<int>(parseInteger(*text, "--block", 1, 65536)) : kDefaultBlockSize;
}

int sampleRateFrom(const ParsedArgs& args) {
    const auto text = args.value("--rate");
    return text ? static_cast<int>(parseInteger(*text, "--rate", 8000, 384000)) : kDefaultRate;
}

double tailSecondsFrom(const ParsedArgs& args, double fallback) {
    const auto text = args.value("--tail");
    return text ? parseNumber(*text, "--tail", 0.0, 3600.0) : fallback;
}
