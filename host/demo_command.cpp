// marvex demo: the demo input through every plug-in that can be found.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "audio_file.h"
#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "demo_signal.h"
#include "output_file.h"
#include "platform_paths.h"
#include "plugin_resolver.h"
#include "render_engine.h"

namespace {

// There is no --program or --set here: renderDemo prepares each plug-in with empty settings.
constexpr OptionSpec kOptions[] = {kBlockOption, kRateOption, kTailOption, kForceOption};

// Renders the signal through one plug-in into a pcm24 WAV file.
RenderResult renderDemo(const std::string& pluginPath, const StereoSignal& signal, const std::string& outPath,
                        int blockSize, const TailLength& tail, bool replace) {
    auto loaded = LoadedPlugin::loadPath(pluginPath);
    const PluginInstance& plugin = loaded->instance();
    const int channels = renderedChannels(plugin);
    // A plug-in without outputs is refused before AudioWriter::create runs, so no output file is
    // opened for it.
    if (channels < 1) throw CommandError("the plug-in has no audio outputs");
    const int format = outputFormatFor(containerForPath(outPath), SampleFormat::Pcm24, false, signal.sampleRate,
                                       channels);
    loaded->prepare(static_cast<float>(signal.sampleRate), blockSize, {});
    auto writer = AudioWriter::create(outPath, format, signal.sampleRate, channels, replace);
    StereoSignalSource source(signal);
    RenderResult result = renderThrough(plugin, source, *writer, {blockSize, tail});
    // If renderThrough throws, neither stop nor finish runs, and the exception reaches the per-job
    // catch in runDemo.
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
    // Without an OUTDIR the files go to "out" under the current directory.
    if (parsed.positionals.size() > 1) throw UsageError("demo takes at most one OUTDIR (see 'marvex help demo')");
    const std::filesystem::path outDir = pathFromUtf8(parsed.positionals.empty() ? "out" : parsed.positionals[0]);
    const int blockSize = blockSizeFrom(parsed);
    const int rate = sampleRateFrom(parsed);
    const TailLength tail = tailFrom(parsed, rate);
    const bool force = forceFrom(parsed);

    // The files this run would write, all checked before any is: a second run
    // into the same folder needs --force.
    const auto dirs = defaultPluginSearchDirs();
    struct Job {
        std::string name;
        std::optional<std::string> plugin;
        std::string out;
    };
    std::vector<Job> jobs;
    // Every known plug-in gets a job, found or not. A missing one keeps an empty plugin and is
    // reported as skipped later instead of being dropped.
    for (const KnownPlugin& known : knownPlugins()) {
        const std::string name(known.shortName);
        jobs.push_back({name, findPlugin(name, dirs), utf8FromPath(outDir / pathFromUtf8(name + ".wav"))});
    }
    const std::string inputPath = utf8FromPath(outDir / "demo-input.wav");
    // The check treats a path whose status cannot be read as absent, since exists with an error
    // code returns false then. Outputs of plug-ins that were not found are not checked, because
    // they will not be written.
    if (!force) {
        std::vector<std::string> existing;
        std::error_code ec;
        if (std::filesystem::exists(pathFromUtf8(inputPath), ec)) existing.push_back("demo-input.wav");
        for (const Job& job : jobs)
            if (job.plugin && std::filesystem::exists(pathFromUtf8(job.out), ec)) existing.push_back(job.name + ".wav");
        if (!existing.empty()) {
            std::string list;
            for (const std::string& file : existing) list += (list.empty() ? "" : ", ") + file;
            throw CommandError(utf8FromPath(outDir) + " already holds " + list + replaceHint(existing.size()));
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    // The is_directory check also catches a path that already exists but is not a folder.
    if (ec || !std::filesystem::is_directory(outDir))
        throw CommandError("cannot create folder " + utf8FromPath(outDir) + (ec ? ": " + ec.message() : ""));

    const StereoSignal signal = generateDemoSignal(rate);
    // The input is written before any render, replacing an old one only under --force, which the
    // check above already required.
    writeStereoFile(inputPath, signal, SampleFormat::Pcm24, force);
    std::printf("%-11s %s (%.1f s at %d Hz)\n", "input", inputPath.c_str(), kDemoSeconds, rate);

    int rendered = 0, failed = 0;
    for (const Job& job : jobs) {
        if (!job.plugin) {
            std::printf("%-11s skipped: %s is not built or not found\n", job.name.c_str(),
                        candidateFileNames(job.name).front().c_str());
            continue;
        }
        try {
            const RenderResult result = renderDemo(*job.plugin, signal, job.out, blockSize, tail, force);
            std::printf("%-11s peak %10s  RMS %10s  %s\n", job.name.c_str(), decibelText(result.level.peak()).c_str(),
                        decibelText(result.level.rms()).c_str(), job.out.c_str());
            if (result.overFullScale > 0)
                printNote(job.name + ": " + std::to_string(result.overFullScale) + " samples clipped");
            if (result.tailCapped) printNote(job.name + ": the tail was cut at " + std::to_string(static_cast<int>(kTailCapSeconds)) + " s");
            ++rendered;
        } catch (const std::exception& e) {
            // One broken plug-in should not keep the others from rendering.
            std::printf("%-11s failed\n", job.name.c_str());
            // stdout is flushed before stderr is written, so the "failed" line and its reason
            // appear in order when both streams go to one terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "marvex: %s: %s\n", job.name.c_str(), e.what());
            ++failed;
        }
        std::fflush(stdout);
    }
    // Skipped plug-ins alone do not fail the run. The error comes only when nothing was found at
    // all, and any failed render makes the exit status 1.
    if (rendered == 0 && failed == 0) throw CommandError("no plug-ins found (see 'marvex help' for where marvex looks)");
    return failed > 0 ? 1 : 0;
}
