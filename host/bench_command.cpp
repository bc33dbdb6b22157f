// marvex bench: processing cost of one or more plug-ins, measured side by side
// in one run. Rounds alternate between the plug-ins (and a plain copy of the
// same buffers), so that a machine busy with other work slows all of them
// alike; each figure is the thread's CPU time, median over the rounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "processing_path_request.h"

namespace {

constexpr OptionSpec kOptions[] = {kRateOption,     kBlockOption, {"--seconds", true, false}, {"--rounds", true, false},
                                   kProgramOption, kSetOption};
constexpr int kDefaultRounds = 9;
constexpr double kDefaultSeconds = 3.0;
// Audio each plug-in runs before measuring: reverb tanks fill, followers settle.
constexpr double kWarmUpSeconds = 0.5;
constexpr double kMeasurableSeconds = 0.05;
constexpr std::int64_t kMostWarmUpBlocks = std::int64_t{1} << 22;

// One second of noise and a tone per channel, cycled block by block. Its level
// (peaks near -3 dBFS, the envelope near -9 dBFS) keeps a compressor at its
// factory threshold working and a reverb's tail running.
class BenchSignal {
public:
    BenchSignal(int channels, int rate, int block)
        : frames(static_cast<std::size_t>(std::max(rate, 4 * block))), storage(static_cast<std::size_t>(channels)) {
        std::uint32_t state = 0x2545F491u;
        for (std::size_t c = 0; c < storage.size(); ++c) {
            auto& channel = storage[c];
            channel.resize(frames);
            const double frequency = 440.0 * (1.0 + 0.5 * static_cast<double>(c));
            for (std::size_t i = 0; i < frames; ++i) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const double noise = static_cast<double>(state) / 2147483648.0 - 1.0;
                const double tone = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
                channel[i] = static_cast<float>(0.2 * noise + 0.5 * tone);
            }
        }
    }

    std::size_t length() const { return frames; }
    const float* channel(std::size_t c, std::size_t offset) const { return storage[c % storage.size()].data() + offset; }

private:
    std::size_t frames;
    std::vector<std::vector<float>> storage;
};

// What one processing call is handed: pointers into the signal, and output
// buffers of the block's size.
struct Channels {
    Channels(int inputs, int outputs, int block)
        : inputPointers(static_cast<std::size_t>(std::max(inputs, 1))),
          outputStorage(static_cast<std::size_t>(std::max(outputs, 1))),
          outputPointers(outputStorage.size()) {
        for (std::size_t c = 0; c < outputStorage.size(); ++c) {
            outputStorage[c].assign(static_cast<std::size_t>(block), 0.0f);
            outputPointers[c] = outputStorage[c].data();
        }
    }
    std::vector<float*> inputPointers;
    std::vector<std::vector<float>> outputStorage;
    std::vector<float*> outputPointers;
};

// The baseline: what any processing call costs at least, moving the samples.
void VSTCALLBACK copyThrough(AEffect*, float** inputs, float** outputs, VstInt32 frames) {
    const auto bytes = static_cast<std::size_t>(frames) * sizeof(float);
    std::memcpy(outputs[0], inputs[0], bytes);
    std::memcpy(outputs[1], inputs[1], bytes);
}

struct Contender {
    std::string name;
    std::string path;
    std::unique_ptr<LoadedPlugin> plugin;  // null for the copy
    AEffect* effect = nullptr;
    AEffectProcessProc proc = nullptr;
    bool replacing = true;
    std::unique_ptr<Channels> channels;
    std::size_t offset = 0;  // where in the signal its next block starts
    std::int64_t framesPerRound = 0;
    std::vector<double> cpuSeconds;
};

// Thread CPU seconds spent pushing `frames` frames through the contender,
// block by block. Out of line, so every contender runs the same loop.
[[gnu::noinline]] double timeRun(Contender& c, const BenchSignal& signal, int block, std::int64_t frames) {
    const auto step = static_cast<std::size_t>(block);
    Channels& ch = *c.channels;
    const double start = threadCpuSeconds();
    for (std::int64_t done = 0; done < frames; done += block) {
        for (std::size_t i = 0; i < ch.inputPointers.size(); ++i)
            ch.inputPointers[i] = const_cast<float*>(signal.channel(i, c.offset));
        if (!c.replacing)
            for (auto& out : ch.outputStorage) std::fill(out.begin(), out.end(), 0.0f);
        c.proc(c.effect, ch.inputPointers.data(), ch.outputPointers.data(), block);
        c.offset += step;
        if (c.offset + step > signal.length()) c.offset = 0;
    }
    return std::max(threadCpuSeconds() - start, 1e-9);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double nsPerFrame(double seconds, std::int64_t frames) { return seconds * 1e9 / static_cast<double>(frames); }

// "PLUGIN@path": a Marvex plug-in on one of its processing paths.
struct Given {
    std::string plugin;
    int path = -1;
    std::string pathName;
};

Given splitPath(const std::string& text) {
    static constexpr const char* kNames[kProcessingPathCount] = {"reference", "sse2", "avx2"};
    const auto at = text.rfind('@');
    if (at != std::string::npos)
        for (int p = 0; p < kProcessingPathCount; ++p)
            if (text.substr(at + 1) == kNames[p]) return {text.substr(0, at), p, kNames[p]};
    return {text, -1, ""};
}

void selectPath(const PluginInstance& plugin, const Given& given, const std::string& path) {
    ProcessingPathRequest request;
    request.select = given.path;
    if (plugin.dispatch(effVendorSpecific, kProcessingPathRequest, 0, &request) != 1 || request.current != given.path)
        throw CommandError(path + ": the plug-in does not run the " + given.pathName + " path on this processor");
}

std::string shortName(const std::string& name, std::size_t width) {
    return name.size() <= width ? name : name.substr(0, width - 3) + "...";
}

}  // namespace

int runBench(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "bench");
    if (parsed.help) {
        std::fputs(commandUsage("bench").data(), stdout);
        return 0;
    }
    if (parsed.positionals.empty()) throw UsageError("bench needs at least one PLUGIN (see 'marvex help bench')");
    const int rate = sampleRateFrom(parsed);
    const int block = blockSizeFrom(parsed);
    const auto secondsText = parsed.value("--seconds");
    const double seconds = secondsText ? parseNumber(*secondsText, "--seconds", 0.01, 3600.0) : kDefaultSeconds;
    const auto roundsText = parsed.value("--rounds");
    const int rounds = roundsText ? static_cast<int>(parseInteger(*roundsText, "--rounds", 1, 1000)) : kDefaultRounds;
    const PluginSettings settings = pluginSettingsFrom(parsed);

    std::vector<Contender> contenders;
    for (const std::string& text : parsed.positionals) {
        const Given given = splitPath(text);
        Contender c;
        c.plugin = LoadedPlugin::load(given.plugin);
        const PluginInstance& plugin = c.plugin->instance();
        if (plugin.numOutputs() < 1 || plugin.numOutputs() > 64 || plugin.numInputs() < 0 || plugin.numInputs() > 64)
            throw CommandError(c.plugin->path() + ": the plug-in reports an unusable channel count");
        if (given.path >= 0) selectPath(plugin, given, c.plugin->path());
        c.plugin->prepare(static_cast<float>(rate), block, settings);
        c.effect = plugin.effect();
        c.replacing = plugin.canReplacing();
        c.proc = c.replacing ? c.effect->processReplacing : c.effect->process;
        if (!c.proc) throw CommandError(c.plugin->path() + ": the plug-in has no processing function");
        c.path = c.plugin->path();
        c.name = plugin.effectName();
        if (c.name.empty()) c.name = plugin.productString();
        if (given.path >= 0) c.name += " @" + given.pathName;
        if (given.path >= 0) c.path += "@" + given.pathName;
        c.channels = std::make_unique<Channels>(plugin.numInputs(), plugin.numOutputs(), block);
        contenders.push_back(std::move(c));
    }
    {
        Contender copy;
        copy.name = "copy";
        copy.path = "memcpy of both channels, the least any plug-in costs";
        copy.proc = copyThrough;
        copy.channels = std::make_unique<Channels>(2, 2, block);
        contenders.push_back(std::move(copy));
    }

    int channels = 2;
    for (const Contender& c : contenders)
        if (c.plugin) channels = std::max(channels, c.plugin->instance().numInputs());
    const BenchSignal signal(channels, rate, block);

    // Warm up, then size each contender's share of a round from its speed so
    // that every round gives each the same time. Some thread clocks tick
    // coarsely (Windows counts in 15.6 ms steps), so the warm-up goes on until
    // it has taken a time the clock can tell from nothing.
    const double perRound = seconds / rounds / static_cast<double>(contenders.size());
    for (Contender& c : contenders) {
        auto warmUpBlocks = std::max<std::int64_t>(1, static_cast<std::int64_t>(kWarmUpSeconds * rate / block));
        double spent = timeRun(c, signal, block, warmUpBlocks * block);
        while (spent < kMeasurableSeconds && warmUpBlocks < kMostWarmUpBlocks) {
            warmUpBlocks *= 2;
            spent = timeRun(c, signal, block, warmUpBlocks * block);
        }
        const double perBlock = spent / static_cast<double>(warmUpBlocks);
        c.framesPerRound = std::max<std::int64_t>(1, static_cast<std::int64_t>(perRound / perBlock)) * block;
    }
    for (int r = 0; r < rounds; ++r)
        for (Contender& c : contenders) c.cpuSeconds.push_back(timeRun(c, signal, block, c.framesPerRound));
    for (Contender& c : contenders)
        if (c.plugin) c.plugin->stop();

    std::printf("%d Hz, block %d, %d rounds, thread CPU time per stereo frame (median of the rounds)\n\n", rate, block,
                rounds);
    std::printf("%-3s %-28s %10s %10s %12s %9s\n", "", "plug-in", "ns/frame", "best", "x real time", "vs 1");
    const double first = nsPerFrame(median(contenders.front().cpuSeconds), contenders.front().framesPerRound);
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const Contender& c = contenders[i];
        const double med = nsPerFrame(median(c.cpuSeconds), c.framesPerRound);
        const double best = nsPerFrame(*std::min_element(c.cpuSeconds.begin(), c.cpuSeconds.end()), c.framesPerRound);
        const std::string index = c.plugin ? std::to_string(i + 1) : "";
        std::printf("%-3s %-28s %10.2f %10.2f %12.0f %9.2f\n", index.c_str(), shortName(c.name, 28).c_str(), med, best,
                    1e9 / med / rate, med / first);
    }
    std::printf("\n");
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const Contender& c = contenders[i];
        if (!c.plugin) continue;
        std::printf("%zu: %s%s\n", i + 1, c.path.c_str(), c.replacing ? "" : " (process: it cannot replace)");
    }
    return 0;
}
