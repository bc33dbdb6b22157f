/*
 * Turns the parsed command line into the settings that several commands share. Each helper looks
 * up one option: when it is absent, the helper returns a default; otherwise the text is parsed
 * within a fixed range. checkSampleRate applies the same rate limits to the rate of an existing
 * file.
 */
#include "common_options.h"

#include <cmath>

#include "cli_errors.h"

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
    return text ? static_cast<int>(parseInteger(*text, "--rate", kMinRate, kMaxRate)) : kDefaultRate;
}

TailLength tailFrom(const ParsedArgs& args, int sampleRate) {
    const auto text = args.value("--tail");
    // An absent --tail, or "auto" in any letter case, picks the until-quiet tail at this rate.
    // Otherwise seconds become frames: 1.5 s at 44100 Hz rounds to 66150 frames.
    if (!text || lowercase(*text) == "auto") return TailLength::untilQuietAtRate(sampleRate);
    const double seconds = parseNumber(*text, "--tail (seconds or 'auto')", 0.0, 3600.0);
    return TailLength::fixed(static_cast<std::int64_t>(std::llround(seconds * sampleRate)));
}

bool forceFrom(const ParsedArgs& args) { return args.has("--force"); }

void checkSampleRate(int rate, const std::string& what) {
    if (rate < kMinRate || rate > kMaxRate)
        throw CommandError(what + " is at " + std::to_string(rate) + " Hz; marvex runs plug-ins at " +
                           std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + " Hz and does not resample");
}
