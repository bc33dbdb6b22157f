// Running audio through a prepared plug-in block by block, from a source to a
// sink, with silence appended for the effect's tail.
#pragma once

#include <cstdint>
#include <functional>

#include "frame_stream.h"
#include "levels.h"
#include "plugin_host.h"

// How long to go on after the input ends.
struct TailLength {
    bool untilQuiet = false;            // until the tail has rung out (see TailWatch), at most `frames`
    std::int64_t frames = 0;            // the fixed length, or the cap
    std::int64_t minimumQuietFrames = 0;
    std::int64_t responseWaitFrames = 0;

    static TailLength fixed(std::int64_t frames) { return {false, frames, 0, 0}; }
    static TailLength untilQuietAtRate(int sampleRate);  // 200 ms of quiet, at most 60 s
};

constexpr double kTailQuietSeconds = 0.2;
constexpr double kTailResponseWaitSeconds = 5.0;
constexpr double kTailCapSeconds = 60.0;

struct RenderSettings {
    int blockSize = 512;
    TailLength tail;
};

struct RenderResult {
    std::int64_t frames = 0;      // frames written
    std::int64_t inputFrames = 0;  // of them, frames read from the source
    bool tailCapped = false;       // the tail had not rung out when its cap was reached
    LevelMeter level;             // over every written sample
    std::int64_t overFullScale = 0;  // samples beyond +-1.0 (clipped in integer formats)
    std::int64_t nonFinite = 0;      // NaN or infinite samples from the plug-in, written as 0
};

using RenderProgress = std::function<void(std::int64_t framesDone)>;

// How many channels a render through this plug-in writes: its outputs, at most two.
int renderedChannels(const PluginInstance& plugin);

// The plug-in must be prepared (rate, block size, running). Mono sources feed
// every input; sources with more channels feed their first two. Throws
// CommandError when the plug-in has no outputs or the sink's channel count
// does not match renderedChannels.
RenderResult renderThrough(const PluginInstance& plugin, FrameSource& source, FrameSink& sink,
                           const RenderSettings& settings, const RenderProgress& progress = {});
