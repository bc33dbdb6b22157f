// marvex render: an audio file (or the demo input) through a plug-in to a file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "audio_file.h"
#include "cli_errors.h"
#include "commands.h"
#include "common_options.h"
#include "demo_signal.h"
#include "progress_bar.h"
#include "render_engine.h"

namespace {

constexpr OptionSpec kOptions[] = {kProgramOption, kSetOption, kBlockOption, kRateOption, kTailOption,
                                   {"--format", true, false}, {"--write-input", true, false}};

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto pa = std::filesystem::weakly_canonical(a, ec1), pb = std::filesystem::weakly_canonical(b, ec2);
    return ec1 || ec2 ? a == b : pa == pb;
}

std::string secondsText(std::int64_t frames, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

}  // namespace

int runRender(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "render");
    if (parsed.help) {
        std::fputs(commandUsage("render").data(), stdout);
        return 0;
    }
    const auto& positional = parsed.positionals;
    if (positional.size() < 2 || positional.size() > 3)
        throw UsageError("render needs PLUGIN [IN] OUT (see 'marvex help render')");
    const std::string& pluginSpec = positional[0];
    const std::optional<std::string> inputPath =
        positional.size() == 3 ? std::optional<std::string>(positional[1]) : std::nullopt;
    const std::string& outputPath = positional.back();

    // Everything on the command line is checked before any work starts.
    const PluginSettings settings = pluginSettingsFrom(parsed);
    const int blockSize = blockSizeFrom(parsed);
    const double tailSeconds = tailSecondsFrom(parsed, inputPath ? 0.0 : kDemoTailSeconds);
    std::optional<SampleFormat> requestedFormat;
    if (const auto text = parsed.value("--format")) {
        requestedFormat = parseSampleFormat(*text);
        if (!requestedFormat) throw UsageError("--format must be pcm16, pcm24 or float, not '" + *text + "'");
    }
    const auto writeInput = parsed.value("--write-input");
    if (inputPath && parsed.has("--rate"))
        throw UsageError("--rate applies to the demo input only; files are rendered at their own rate");
    if (inputPath && writeInput) throw UsageError("--write-input applies to the demo input only");
    if (writeInput && samePath(*writeInput, outputPath)) throw UsageError("--write-input and OUT are the same file");
    const OutputContainer container = containerForPath(outputPath);
    if (writeInput) containerForPath(*writeInput);

    std::unique_ptr<AudioReader> reader;
    std::optional<StereoSignal> demo;
    std::unique_ptr<FrameSource> demoSource;
    FrameSource* source = nullptr;
    SampleFormat defaultFormat = SampleFormat::Pcm24;
    if (inputPath) {
        reader = AudioReader::open(*inputPath);
        if (sameFile(*inputPath, outputPath)) throw CommandError("OUT would overwrite IN: " + outputPath);
        if (reader->channels() > 2)
            printNote(*inputPath + " has " + std::to_string(reader->channels()) +
                      " channels; the first two are used");
        defaultFormat = reader->sampleFormat();
        source = reader.get();
    } else {
        demo = generateDemoSignal(sampleRateFrom(parsed));
        demoSource = std::make_unique<StereoSignalSource>(*demo);
        source = demoSource.get();
    }
    const int rate = source->sampleRate();

    auto loaded = LoadedPlugin::load(pluginSpec);
    const PluginInstance& plugin = loaded->instance();
    const int channels = renderedChannels(plugin);
    if (channels < 1) throw CommandError(loaded->path() + ": the plug-in has no audio outputs");
    if (plugin.numOutputs() > 2)
        printNote("the plug-in has " + std::to_string(plugin.numOutputs()) + " outputs; the first two are written");
    const SampleFormat sampleFormat = requestedFormat.value_or(defaultFormat);
    const int fileFormat = outputFormatFor(container, sampleFormat, requestedFormat.has_value(), rate, channels);

    loaded->prepare(static_cast<float>(rate), blockSize, settings);
    if (demo && writeInput) writeStereoFile(*writeInput, *demo, SampleFormat::Pcm24);

    const auto tailFrames = static_cast<std::int64_t>(std::llround(tailSeconds * rate));
    const std::int64_t totalFrames = source->frames() >= 0 ? source->frames() + tailFrames : -1;
    std::optional<ProgressBar> bar;
    if (totalFrames > 0 && ProgressBar::wanted(totalFrames, rate)) bar.emplace(stderr, "rendering", totalFrames);

    auto writer = AudioWriter::create(outputPath, fileFormat, rate, channels);
    const RenderResult result = renderThrough(plugin, *source, *writer, {blockSize, tailFrames},
                                              [&](std::int64_t done) {
                                                  if (bar) bar->update(done);
                                              });
    loaded->stop();
    writer->finish();
    if (bar) bar->finish();

    if (result.nonFinite > 0)
        printNote("the plug-in produced " + std::to_string(result.nonFinite) + " NaN or infinite samples, written as 0");
    if (clipsAtFullScale(fileFormat) && result.overFullScale > 0)
        printNote(std::to_string(result.overFullScale) + " samples were above full scale and clipped (use --format float to keep them)");

    std::printf("%s: %s, %d channel%s, %d Hz; peak %s, RMS %s\n", outputPath.c_str(),
                secondsText(result.frames, rate).c_str(), channels, channels == 1 ? "" : "s", rate,
                decibelText(result.level.peak()).c_str(), decibelText(result.level.rms()).c_str());
    return 0;
}
