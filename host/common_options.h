// Options several commands share, parsed and range-checked in one place.
#pragma once

#include <array>

#include "cli_args.h"
#include "plugin_session.h"

inline constexpr OptionSpec kProgramOption{"--program", true, false};
inline constexpr OptionSpec kSetOption{"--set", true, true};
inline constexpr OptionSpec kBlockOption{"--block", true, false};
inline constexpr OptionSpec kRateOption{"--rate", true, false};
inline constexpr OptionSpec kTailOption{"--tail", true, false};

constexpr int kDefaultBlockSize = 512;
constexpr int kDefaultRate = 44100;
constexpr double kDemoTailSeconds = 2.0;

PluginSettings pluginSettingsFrom(const ParsedArgs& args);
int blockSizeFrom(const ParsedArgs& args);                   // 1..65536
int sampleRateFrom(const ParsedArgs& args);                  // 8000..384000
double tailSecondsFrom(const ParsedArgs& args, double fallback);  // 0..3600
