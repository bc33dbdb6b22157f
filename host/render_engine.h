// Running audio through a prepared plug-in block by block, from a source to a
// sink, with silence appended for the effect's tail.
#pragma once

#include <cstdint>
#include <functional>

#include "frame_stream.h"
#include "levels.h"
#include "plugin_host.h"

struct RenderSettings {
    int blockSize = 512;
    std::int64_t tailFrames = 0;
};

struct RenderResult {
    std::int64_t frames = 0;      // frames written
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
