// marvex bench: processing speed of a plug-in against a plain copy of the same
// buffers through the same loop.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"

namespace {

constexpr OptionSpec kOptions[] = {kRateOption, kBlockOption, {"--seconds", true, false}, kProgramOption,
                                   kSetOption};
constexpr int kRepetitions = 7;
constexpr double kDefaultSeconds = 2.0;

struct BenchBuffers {
    BenchBuffers(int inputs, int outputs, int block, int rate)
        : blockSize(block),
          inputFrames(static_cast<std::size_t>(std::max(rate, 4 * block))),
          inputStorage(static_cast<std::size_t>(std::max(inputs, 2))),
          outputStorage(static_cast<std::size_t>(std::max(outputs, 2))),
          inputPointers(inputStorage.size()),
          outputPointers(outputStorage.size()) {
        // One second of noise plus a tone per channel, cycled through block by block.
        std::uint32_t state = 0x2545F491u;
        for (std::size_t c = 0; c < inputStorage.size(); ++c) {
            auto& channel = inputStorage[c];
            channel.resize(inputFrames);
            const double frequency = 440.0 * (1.0 + 0.5 * static_cast<double>(c));
            for (std::size_t i = 0; i < inputFrames; ++i) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const double noise = static_cast<double>(state) / 2147483648.0 - 1.0;
                const double tone = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
                channel[i] = static_cast<float>(0.2 * noise + 0.5 * tone);
            }
        }
        for (std::size_t c = 0; c < outputStorage.size(); ++c) {
            outputStorage[c].assign(static_cast<std::size_t>(block), 0.0f);
            outputPointers[c] = outputStorage[c].data();
        }
    }

    int blockSize;
    std::size_t inputFrames;
    std::vector<std::vector<float>> inputStorage, outputStorage;
    std::vector<float*> inputPointers, outputPointers;
};

// The baseline: what any processing call costs at least, moving the samples.
void VSTCALLBACK copyThrough(AEffect*, float** inputs, float** outputs, VstInt32 frames) {
    const auto bytes = static_cast<std::size_t>(frames) * sizeof(float);
    std::memcpy(outputs[0], inputs[0], bytes);
    std::memcpy(outputs[1], inputs[1], bytes);
}

// Seconds spent pushing `frames` frames through proc, block by block. Kept out
// of line so the plug-in and the baseline run exactly the same loop.
[[gnu::noinline]] double timeRun(AEffectProcessProc proc, AEffect* effect, BenchBuffers& buffers,
                                 std::int64_t frames, bool clearOutputs) {
    const auto block = static_cast<std::size_t>(buffers.blockSize);
    std::size_t offset = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < frames; done += buffers.blockSize) {
        for (std::size_t c = 0; c < buffers.inputPointers.size(); ++c)
            buffers.inputPointers[c] = buffers.inputStorage[c].data() + offset;
        if (clearOutputs)
            for (auto& channel : buffers.outputStorage) std::fill(channel.begin(), channel.end(), 0.0f);
        proc(effect, buffers.inputPointers.data(), buffers.outputPointers.data(), buffers.blockSize);
        offset += block;
        if (offset + block > buffers.inputFrames) offset = 0;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return std::max(elapsed.count(), 1e-9);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void report(const char* what, const char* which, double seconds, std::int64_t frames, int rate) {
    const double fps = static_cast<double>(frames) / seconds;
    std::printf("%-8s %-7s %10.3f M frames/s  %10.1fx real time  %8.2f ns/frame\n", what, which, fps / 1e6,
                fps / rate, 1e9 / fps);
}

}  // namespace

int runBench(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "bench");
    if (parsed.help) {
        std::fputs(commandUsage("bench").data(), stdout);
        return 0;
    }
    if (parsed.positionals.size() != 1) throw UsageError("bench needs exactly one PLUGIN (see 'marvex help bench')");
    const int rate = sampleRateFrom(parsed);
    const int block = blockSizeFrom(parsed);
    const auto secondsText = parsed.value("--seconds");
    const double seconds = secondsText ? parseNumber(*secondsText, "--seconds", 0.01, 600.0) : kDefaultSeconds;
    const PluginSettings settings = pluginSettingsFrom(parsed);

    auto loaded = LoadedPlugin::load(parsed.positionals[0]);
    const PluginInstance& plugin = loaded->instance();
    if (plugin.numOutputs() < 1 || plugin.numOutputs() > 64 || plugin.numInputs() < 0 || plugin.numInputs() > 64)
        throw CommandError(loaded->path() + ": the plug-in reports an unusable channel count");
    loaded->prepare(static_cast<float>(rate), block, settings);

    AEffect* effect = plugin.effect();
    const bool replacing = plugin.canReplacing();
    const AEffectProcessProc proc = replacing ? effect->processReplacing : effect->process;
    if (!proc) throw CommandError(loaded->path() + ": the plug-in has no processing function");
    BenchBuffers buffers(plugin.numInputs(), plugin.numOutputs(), block, rate);

    // Size the repetitions from a short warm-up so the whole run takes about `seconds`.
    std::int64_t frames = 16LL * block;
    double warmup = timeRun(proc, effect, buffers, frames, !replacing);
    while (warmup < 0.05 * seconds && frames < (1LL << 40)) {
        frames *= 2;
        warmup = timeRun(proc, effect, buffers, frames, !replacing);
    }
    const double framesPerSecond = static_cast<double>(frames) / warmup;
    const auto blocks = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(framesPerSecond * seconds * 0.9 / kRepetitions / block));
    const std::int64_t framesPerRun = blocks * block;

    std::vector<double> pluginTimes, baselineTimes;
    for (int r = 0; r < kRepetitions; ++r) {
        pluginTimes.push_back(timeRun(proc, effect, buffers, framesPerRun, !replacing));
        baselineTimes.push_back(timeRun(copyThrough, effect, buffers, framesPerRun, !replacing));
    }
    loaded->stop();

    std::printf("%s (%s)\n", plugin.effectName().c_str(), loaded->path().c_str());
    std::printf("%d Hz, block %d, %d repetitions of %lld frames (%.2f s of audio), %s\n", rate, block,
                kRepetitions, static_cast<long long>(framesPerRun), static_cast<double>(framesPerRun) / rate,
                replacing ? "processReplacing" : "process (the plug-in cannot replace)");
    const double pluginBest = *std::min_element(pluginTimes.begin(), pluginTimes.end());
    const double pluginMedian = median(pluginTimes);
    const double baselineBest = *std::min_element(baselineTimes.begin(), baselineTimes.end());
    const double baselineMedian = median(baselineTimes);
    report("plug-in", "best", pluginBest, framesPerRun, rate);
    report("plug-in", "median", pluginMedian, framesPerRun, rate);
    report("copy", "best", baselineBest, framesPerRun, rate);
    report("copy", "median", baselineMedian, framesPerRun, rate);
    std::printf("plug-in time / copy time: %.1f (best), %.1f (median)\n", pluginBest / baselineBest,
                pluginMedian / baselineMedian);
    return 0;
}
