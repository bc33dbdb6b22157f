// marvex demo: the demo input through every plug-in that can be found.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio_file.h"
#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "demo_signal.h"
#include "plugin_resolver.h"
#include "render_engine.h"

namespace {

constexpr OptionSpec kOptions[] = {kBlockOption, kRateOption, kTailOption};

// Renders the signal through one plug-in into a pcm24 WAV file.
RenderResult renderDemo(const std::string& pluginPath, const StereoSignal& signal, const std::string& outPath,
                        int blockSize, std::int64_t tailFrames) {
    auto loaded = LoadedPlugin::loadPath(pluginPath);
    const PluginInstance& plugin = loaded->instance();
    const int channels = renderedChannels(plugin);
    if (channels < 1) throw CommandError("the plug-in has no audio outputs");
    const int format = outputFormatFor(containerForPath(outPath), SampleFormat::Pcm24, false, signal.sampleRate,
                                       channels);
    loaded->prepare(static_cast<float>(signal.sampleRate), blockSize, {});
    auto writer = AudioWriter::create(outPath, format, signal.sampleRate, channels);
    StereoSignalSource source(signal);
    RenderResult result = renderThrough(plugin, source, *writer, {blockSize, tailFrames});
    loaded->stop();
    writer->finish();
    return result;
}

}  // namespace

int runDemo(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "demo");
    if (parsed.help) {
        std::fputs(commandUsage("demo").data(), stdout);
        return 0;
    }
    if (parsed.positionals.size() > 1) throw UsageError("demo takes at most one OUTDIR (see 'marvex help demo')");
    const std::filesystem::path outDir = parsed.positionals.empty() ? "out" : parsed.positionals[0];
    const int blockSize = blockSizeFrom(parsed);
    const int rate = sampleRateFrom(parsed);
    const auto tailFrames = static_cast<std::int64_t>(std::llround(tailSecondsFrom(parsed, kDemoTailSeconds) * rate));

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir))
        throw CommandError("cannot create folder " + outDir.string() + (ec ? ": " + ec.message() : ""));

    const StereoSignal signal = generateDemoSignal(rate);
    const std::string inputPath = (outDir / "demo-input.wav").string();
    writeStereoFile(inputPath, signal, SampleFormat::Pcm24);
    std::printf("%-11s %s (%.1f s at %d Hz)\n", "input", inputPath.c_str(), kDemoSeconds, rate);

    const auto dirs = defaultPluginSearchDirs();
    int rendered = 0, failed = 0;
    for (const KnownPlugin& known : knownPlugins()) {
        const std::string name(known.shortName);
        const auto path = findPlugin(name, dirs);
        if (!path) {
            std::printf("%-11s skipped: %s is not built or not found\n", name.c_str(),
                        std::string(known.fileName).c_str());
            continue;
        }
        const std::string outPath = (outDir / (name + ".wav")).string();
        try {
            const RenderResult result = renderDemo(*path, signal, outPath, blockSize, tailFrames);
            std::printf("%-11s peak %10s  RMS %10s  %s\n", name.c_str(), decibelText(result.level.peak()).c_str(),
                        decibelText(result.level.rms()).c_str(), outPath.c_str());
            if (result.overFullScale > 0) printNote(name + ": " + std::to_string(result.overFullScale) + " samples clipped");
            ++rendered;
        } catch (const std::exception& e) {
            // One broken plug-in should not keep the others from rendering.
            std::printf("%-11s failed\n", name.c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "marvex: %s: %s\n", name.c_str(), e.what());
            ++failed;
        }
        std::fflush(stdout);
    }
    if (rendered == 0 && failed == 0) throw CommandError("no plug-ins found (see 'marvex help' for where marvex looks)");
    return failed > 0 ? 1 : 0;
}
