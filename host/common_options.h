// Options several commands share, parsed and range-checked in one place.
#pragma once

#include <array>

#include "cli_args.h"
#include "plugin_session.h"
#include "render_engine.h"

inline constexpr OptionSpec kProgramOption{"--program", true, false};
inline constexpr OptionSpec kSetOption{"--set", true, true};
inline constexpr OptionSpec kBlockOption{"--block", true, false};
inline constexpr OptionSpec kRateOption{"--rate", true, false};
inline constexpr OptionSpec kTailOption{"--tail", true, false};
inline constexpr OptionSpec kForceOption{"--force", false, false, "-y"};

constexpr int kDefaultBlockSize = 512;
constexpr int kDefaultRate = 44100;
// The sample rates marvex runs plug-ins at; files at other rates are refused
// rather than processed at a rate they were not made for.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 768000;

PluginSettings pluginSettingsFrom(const ParsedArgs& args);
int blockSizeFrom(const ParsedArgs& args);   // 1..65536
int sampleRateFrom(const ParsedArgs& args);  // kMinRate..kMaxRate
// "auto" (the default), or seconds 0..3600.
TailLength tailFrom(const ParsedArgs& args, int sampleRate);
// --force or -y: existing files may be replaced.
bool forceFrom(const ParsedArgs& args);
// Throws CommandError naming `what` when the rate is outside kMinRate..kMaxRate.
void checkSampleRate(int rate, const std::string& what);
