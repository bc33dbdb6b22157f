/*
 * Runs a prepared plug-in over a FrameSource block by block and writes its first renderedChannels
 * outputs to a FrameSink. Each block is read interleaved, spread into planar ChannelBuffers for
 * the plug-in's inputs, processed, then interleaved again. After the source returns a short block,
 * later blocks feed silence as tail: either a fixed frame count, or until TailWatch reports quiet,
 * capped at tail.frames. Every output sample is sanitised and counted into RenderResult, and
 * TailWatch is fed per-frame input and output peaks.
 */
#include "render_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cli_errors.h"
#include "tail_watch.h"

namespace {

// Channel counts above this are treated as implausible rather than allocated.
constexpr int kMaxChannels = 64;

// Planar buffers for one side of the plug-in, with at least two channels so
// that a plug-in reporting fewer still finds valid stereo pointers.
struct ChannelBuffers {
    // One contiguous block, channel c starting at c * frames; the pointers stay valid because
    // storage is never resized after construction.
    ChannelBuffers(int channels, int frames)
        : storage(static_cast<std::size_t>(std::max(channels, 2)) * static_cast<std::size_t>(frames), 0.0f),
          pointers(static_cast<std::size_t>(std::max(channels, 2))) {
        for (std::size_t c = 0; c < pointers.size(); ++c) pointers[c] = storage.data() + c * static_cast<std::size_t>(frames);
    }
    float* operator[](std::size_t c) { return pointers[c]; }
    void clear() { std::fill(storage.begin(), storage.end(), 0.0f); }
    std::vector<float> storage;
    std::vector<float*> pointers;
};

}  // namespace

// At 48000 Hz: cap 2880000 frames, 9600 frames of quiet, 240000 frames of response wait.
TailLength TailLength::untilQuietAtRate(int sampleRate) {
    return {true, static_cast<std::int64_t>(kTailCapSeconds * sampleRate),
            static_cast<std::int64_t>(kTailQuietSeconds * sampleRate),
            static_cast<std::int64_t>(kTailResponseWaitSeconds * sampleRate)};
}

// One output renders mono, six render stereo; zero gives 0, which callers reject.
int renderedChannels(const PluginInstance& plugin) { return std::clamp(plugin.numOutputs(), 0, 2); }

RenderResult renderThrough(const PluginInstance& plugin, FrameSource& source, FrameSink& sink,
                           const RenderSettings& settings, const RenderProgress& progress) {
    const int inputs = plugin.numInputs();
    const int outputs = plugin.numOutputs();
    if (outputs < 1) throw CommandError("the plug-in has no audio outputs");
    if (outputs > kMaxChannels || inputs > kMaxChannels || inputs < 0)
        throw CommandError("the plug-in reports an implausible channel count (" + std::to_string(inputs) +
                           " in, " + std::to_string(outputs) + " out)");
    if (sink.channels() != renderedChannels(plugin)) throw CommandError("output channel count mismatch");
    // A block size below 1 becomes 1, so every read asks for at least one frame.
    const int block = std::max(settings.blockSize, 1);
    const int sourceChannels = source.channels();

    ChannelBuffers in(inputs, block), out(outputs, block);
    std::vector<float> interleavedIn(static_cast<std::size_t>(block) * static_cast<std::size_t>(sourceChannels));
    const auto outChannels = static_cast<std::size_t>(sink.channels());
    std::vector<float> interleavedOut(static_cast<std::size_t>(block) * outChannels);
    const bool replacing = plugin.canReplacing();
    if (!replacing && !plugin.effect()->process) throw CommandError("the plug-in has no processing function");

    RenderResult result;
    TailWatch watch(settings.tail.minimumQuietFrames, settings.tail.responseWaitFrames);
    std::vector<float> inputPeaks(static_cast<std::size_t>(block));
    std::int64_t tailDone = 0;
    const std::int64_t tailLimit = std::max<std::int64_t>(settings.tail.frames, 0);
    bool sourceDone = false;
    while (true) {
        std::size_t frames = 0;
        if (!sourceDone) {
            frames = source.read(interleavedIn.data(), static_cast<std::size_t>(block));
            // A short read marks the source done; when the last read filled a block exactly, the
            // next read returns 0 and that block starts the tail.
            if (frames < static_cast<std::size_t>(block)) sourceDone = true;
            const auto src = static_cast<std::size_t>(sourceChannels);
            for (std::size_t i = 0; i < frames; ++i) {
                const float* frame = interleavedIn.data() + i * src;
                float peak = 0.0f;
                // The input peak covers at most the first two source channels, the ones fed to the
                // plug-in.
                for (std::size_t c = 0; c < std::min<std::size_t>(src, 2); ++c) peak = std::max(peak, std::abs(frame[c]));
                inputPeaks[i] = peak;
                // A stereo or wider source into a single input is mixed down as the average of its
                // first two channels.
                if (inputs == 1 && src >= 2) {
                    in[0][i] = 0.5f * (frame[0] + frame[1]);
                    continue;
                }
                for (std::size_t c = 0; c < static_cast<std::size_t>(inputs); ++c)
                    in[c][i] = src == 1 ? frame[0] : (c < 2 ? frame[c] : 0.0f);
            }
            result.inputFrames += static_cast<std::int64_t>(frames);
        }
        const bool inTail = frames == 0;
        if (inTail) {
            // What remains of the fixed length or of the cap.
            std::int64_t wanted = tailLimit - tailDone;
            if (settings.tail.untilQuiet) {
                const std::int64_t needed = watch.framesStillNeeded();
                // Zero means the tail has rung out. tailCapped is set again on each tail block, so
                // it reflects whether the cap was cutting the tail short when the render stopped.
                if (needed == 0) break;
                result.tailCapped = needed > wanted;
                wanted = std::min(wanted, needed);
            }
            // A tail of 0 frames, or an exhausted cap, ends the render here.
            if (wanted <= 0) break;
            frames = static_cast<std::size_t>(std::min<std::int64_t>(wanted, block));
            tailDone += static_cast<std::int64_t>(frames);
            // The tail feeds silence on every input, including the spare channels ChannelBuffers
            // adds.
            in.clear();
        }

        const auto count = static_cast<VstInt32>(frames);
        if (replacing) {
            plugin.processReplacing(in.pointers.data(), out.pointers.data(), count);
        } else {
            // Accumulating processing adds into the outputs, so they are zeroed first.
            out.clear();
            plugin.processAccumulating(in.pointers.data(), out.pointers.data(), count);
        }

        for (std::size_t i = 0; i < frames; ++i) {
            float outputPeak = 0.0f;
            for (std::size_t c = 0; c < outChannels; ++c) {
                float v = out[c][i];
                // Non-finite samples become 0 before being checked against full scale or metered.
                if (!std::isfinite(v)) {
                    v = 0.0f;
                    ++result.nonFinite;
                }
                if (std::abs(v) > 1.0f) ++result.overFullScale;
                outputPeak = std::max(outputPeak, std::abs(v));
                result.level.add(v);
                interleavedOut[i * outChannels + c] = v;
            }
            if (inTail)
                watch.tailFrame(outputPeak);
            else
                watch.inputFrame(inputPeaks[i], outputPeak);
        }
        // Only the first outChannels outputs are written; further plug-in outputs are dropped.
        sink.write(interleavedOut.data(), frames);
        result.frames += static_cast<std::int64_t>(frames);
        // Progress reports the frames written so far, input and tail together.
        if (progress) progress(result.frames);
    }
    return result;
}
