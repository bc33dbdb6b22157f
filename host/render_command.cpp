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
#include "output_file.h"
#include "platform_paths.h"
#include "progress_bar.h"
#include "render_engine.h"

namespace {

// Options accepted by render; the three given inline take a value only for --format and
// --write-input.
constexpr OptionSpec kOptions[] = {kProgramOption, kSetOption, kBlockOption, kRateOption, kTailOption, kForceOption,
                                   {"--demo", false, false}, {"--format", true, false}, {"--write-input", true, false}};

// Paths are compared after weakly_canonical, so "./out.wav" and "out.wav" match; if either
// resolution fails, the texts are compared exactly.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto pa = std::filesystem::weakly_canonical(pathFromUtf8(a), ec1),
               pb = std::filesystem::weakly_canonical(pathFromUtf8(b), ec2);
    return ec1 || ec2 ? a == b : pa == pb;
}

std::string secondsText(std::int64_t frames, int rate) {
    char text[32];
    // Two decimals: 52920 frames at 44100 Hz gives "1.20 s".
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

// "4.20 s (1.00 s of input and 3.20 s of tail)".
std::string lengthText(const RenderResult& result, int rate) {
    // Frames written beyond those read from the input are the tail.
    const std::int64_t tail = result.frames - result.inputFrames;
    std::string text = secondsText(result.frames, rate);
    if (tail > 0) text += " (" + secondsText(result.inputFrames, rate) + " of input and " + secondsText(tail, rate) + " of tail)";
    return text;
}

}  // namespace

int runRender(const Arguments& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "render");
    if (parsed.help) {
        std::fputs(commandUsage("render").data(), stdout);
        return 0;
    }
    // OUT is never guessed: rendering the demo takes --demo, so a forgotten
    // OUT cannot turn the input file into the output.
    const bool useDemo = parsed.has("--demo");
    const auto& positional = parsed.positionals;
    // The count that suggests a likely slip (three with --demo, two without) gets a message
    // pointing at it.
    if (useDemo && positional.size() != 2)
        throw UsageError(positional.size() == 3 ? "render --demo takes no IN: PLUGIN --demo OUT"
                                                : "render needs PLUGIN --demo OUT (see 'marvex help render')");
    if (!useDemo && positional.size() != 3)
        throw UsageError(positional.size() == 2
                             ? "render needs PLUGIN IN OUT; to render the built-in demo input, PLUGIN --demo OUT"
                             : "render needs PLUGIN IN OUT, or PLUGIN --demo OUT (see 'marvex help render')");
    const std::string& pluginSpec = positional[0];
    // Without --demo the second positional is IN; inputPath being set tells the rest of the
    // function that a file is read.
    const std::optional<std::string> inputPath = useDemo ? std::nullopt : std::optional<std::string>(positional[1]);
    // OUT is last either way: index 1 with --demo, index 2 without.
    const std::string& outputPath = positional.back();

    // Everything on the command line is checked before any work starts.
    const PluginSettings settings = pluginSettingsFrom(parsed);
    const int blockSize = blockSizeFrom(parsed);
    const bool force = forceFrom(parsed);
    std::optional<SampleFormat> requestedFormat;
    if (const auto text = parsed.value("--format")) {
        requestedFormat = parseSampleFormat(*text);
        // parseSampleFormat gives nothing for unknown text, turned here into a usage message
        // quoting it.
        if (!requestedFormat) throw UsageError("--format must be pcm16, pcm24 or float, not '" + *text + "'");
    }
    const auto writeInput = parsed.value("--write-input");
    if (inputPath && parsed.has("--rate"))
        throw UsageError("--rate applies to the demo input only; files are rendered at their own rate");
    if (inputPath && writeInput) throw UsageError("--write-input applies to the demo input only");
    if (writeInput && samePath(*writeInput, outputPath)) throw UsageError("--write-input and OUT are the same file");
    // Besides comparing paths, sameFile is asked as well before IN may be replaced by OUT.
    if (inputPath && (samePath(*inputPath, outputPath) || sameFile(*inputPath, outputPath)))
        throw UsageError("OUT would overwrite IN: " + outputPath);
    const OutputContainer container = containerForPath(outputPath);
    // The container for --write-input is worked out only here, at the checking stage before any
    // plug-in is loaded; its result is not kept.
    if (writeInput) containerForPath(*writeInput);
    // Both outputs are checked before loading anything, so a file that may not be replaced stops
    // the command early.
    checkCanWrite(outputPath, force);
    if (writeInput) checkCanWrite(*writeInput, force);

    std::unique_ptr<AudioReader> reader;
    std::optional<StereoSignal> demo;
    std::unique_ptr<FrameSource> demoSource;
    FrameSource* source = nullptr;
    // Demo renders default to 24-bit PCM; file renders take the input's own sample format.
    SampleFormat defaultFormat = SampleFormat::Pcm24;
    if (inputPath) {
        reader = AudioReader::open(*inputPath);
        checkSampleRate(reader->sampleRate(), *inputPath);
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
    // Either the file's own rate or the demo's rate from --rate; the tail length in frames depends
    // on it, so it follows.
    const int rate = source->sampleRate();
    const TailLength tail = tailFrom(parsed, rate);

    auto loaded = LoadedPlugin::load(pluginSpec);
    const PluginInstance& plugin = loaded->instance();
    const int channels = renderedChannels(plugin);
    if (channels < 1) throw CommandError(loaded->path() + ": the plug-in has no audio outputs");
    if (plugin.numOutputs() > 2)
        printNote("the plug-in has " + std::to_string(plugin.numOutputs()) + " outputs; the first two are written");
    // An explicit --format wins over the default.
    const SampleFormat sampleFormat = requestedFormat.value_or(defaultFormat);
    const int fileFormat = outputFormatFor(container, sampleFormat, requestedFormat.has_value(), rate, channels);

    loaded->prepare(static_cast<float>(rate), blockSize, settings);
    // The demo input file is written only after prepare has accepted the settings, so a settings
    // error leaves no such file behind.
    if (demo && writeInput) writeStereoFile(*writeInput, *demo, SampleFormat::Pcm24, force);

    // -1 when the source's length is unknown. A tail that runs until quiet has no known length and
    // is left out: a 10 s input at 48 kHz with a fixed 2 s tail gives 576000, until-quiet gives
    // 480000 and the bar stays at 100% while the tail plays.
    const std::int64_t totalFrames = source->frames() >= 0 ? source->frames() + (tail.untilQuiet ? 0 : tail.frames) : -1;
    std::optional<ProgressBar> bar;
    // The bar appears only for a known, positive length that is long enough and when stderr is a
    // terminal.
    if (totalFrames > 0 && ProgressBar::wanted(totalFrames, rate)) bar.emplace(stderr, "rendering", totalFrames);

    auto writer = AudioWriter::create(outputPath, fileFormat, rate, channels, force);
    const RenderResult result = renderThrough(plugin, *source, *writer, {blockSize, tail},
                                              [&](std::int64_t done) {
                                                  if (bar) bar->update(done);
                                              });
    // The plug-in is stopped before the output file is finished, then the bar ends its line so the
    // summary starts on a fresh one.
    loaded->stop();
    writer->finish();
    if (bar) bar->finish();

    // A header announcing more frames than could be read means a truncated file; the note gives
    // both lengths.
    if (reader && result.inputFrames < reader->announcedFrames())
        printNote(*inputPath + " is cut short: its header announces " + secondsText(reader->announcedFrames(), rate) +
                  " but only " + secondsText(result.inputFrames, rate) + " of audio is there; that is what was rendered");
    if (reader && result.inputFrames == 0) printNote(*inputPath + " holds no audio");
    if (result.tailCapped)
        printNote("the tail was still above -90 dBFS after " + secondsText(result.frames - result.inputFrames, rate) +
                  " and was cut there (--tail SECONDS sets its length)");
    if (result.nonFinite > 0)
        printNote("the plug-in produced " + std::to_string(result.nonFinite) + " NaN or infinite samples, written as 0");
    // Over-full-scale samples are reported only for formats that clip them.
    if (clipsAtFullScale(fileFormat) && result.overFullScale > 0)
        printNote(std::to_string(result.overFullScale) + " samples were above full scale and clipped (use --format float to keep them)");

    std::printf("%s: %s, %d channel%s, %d Hz; peak %s, RMS %s\n", outputPath.c_str(), lengthText(result, rate).c_str(),
                channels, channels == 1 ? "" : "s", rate, decibelText(result.level.peak()).c_str(),
                decibelText(result.level.rms()).c_str());
    return 0;
}
