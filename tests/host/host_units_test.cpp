// The marvex program's pieces: plug-in lookup, argument parsing, output
// formats and the demo signal.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "audio_file.h"
#include "cli_args.h"
#include "cli_errors.h"
#include "demo_signal.h"
#include "output_file.h"
#include "plugin_resolver.h"
#include "declared_length.h"
#include "levels.h"
#include "tail_watch.h"

namespace fs = std::filesystem;

// The first list of dirs is built from every environment field. From the marvex path, the empty
// entries and the repeated "/a" are dropped and "/b/" keeps its trailing slash. The executable's
// vst folders come next, then the VST and LXVST paths, then the home folders, then system folders,
// and "/usr/lib/vst" appears only once.
TEST(PluginResolver, SearchOrder) {
    SearchEnvironment environment;
    environment.marvexPath = "/a:/b/::/a";
    environment.vstPath = "/v1:/usr/lib/vst";
    environment.lxvstPath = "/lx";
    environment.home = "/home/u";
    environment.exeDir = "/opt/marvex/bin";
    const std::vector<std::string> expected = {
        "/a",           "/b/",          "/opt/marvex/vst",    "/opt/marvex/lib/vst", "/v1",
        "/usr/lib/vst", "/lx",          "/home/u/.vst",       "/home/u/.lxvst",      "/usr/local/lib/vst",
        "/usr/lib/lxvst", "/usr/local/lib/lxvst"};
    EXPECT_EQ(pluginSearchDirs(environment), expected);
    // No environment, no home: only the executable's and the system folders.
    SearchEnvironment bare;
    // With only installVstDir set, it follows the executable's own vst folder, and the system
    // folders come after it.
    bare.exeDir = "/x/bin";
    bare.installVstDir = "/srv/vst";
    const auto dirs = pluginSearchDirs(bare);
    EXPECT_EQ(dirs, (std::vector<std::string>{"/x/vst", "/srv/vst", "/usr/lib/vst", "/usr/local/lib/vst",
                                              "/usr/lib/lxvst", "/usr/local/lib/lxvst"}));
}

// Exactly five short names are known. Lookup ignores case ("Reverb"), a name ending in .so is used
// as given, and a bare name is tried with .so first, then as given.
TEST(PluginResolver, ShortAndBareNames) {
    std::set<std::string_view> shortNames;
    for (const auto& plugin : knownPlugins()) shortNames.insert(plugin.shortName);
    EXPECT_EQ(shortNames, (std::set<std::string_view>{"delay", "reverb", "flanger", "chorus", "compressor"}));
    EXPECT_EQ(candidateFileNames("delay"), std::vector<std::string>{"marvexdelay.so"});
    EXPECT_EQ(candidateFileNames("Reverb"), std::vector<std::string>{"MarvexVerb.so"});
    EXPECT_EQ(candidateFileNames("MarvexVerb.so"), std::vector<std::string>{"MarvexVerb.so"});
    EXPECT_EQ(candidateFileNames("MarvexVerb"), (std::vector<std::string>{"MarvexVerb.so", "MarvexVerb"}));
}

// "none" is never created, so findPlugin must skip a missing folder. MarvexVerb.so sits in both
// "one" and "two", so the earlier folder in dirs must win.
TEST(PluginResolver, FirstFolderHoldingTheFileWins) {
    const fs::path root = fs::temp_directory_path() / ("marvex-resolver-" + std::to_string(::getpid()));
    fs::create_directories(root / "one");
    fs::create_directories(root / "two");
    std::ofstream(root / "two" / "MarvexVerb.so") << "x";
    std::ofstream(root / "one" / "MarvexVerb.so") << "x";
    std::ofstream(root / "two" / "marvexdelay.so") << "x";
    const std::vector<std::string> dirs = {(root / "none").string(), (root / "one").string(), (root / "two").string()};

    EXPECT_EQ(findPlugin("reverb", dirs), (root / "one" / "MarvexVerb.so").string());
    EXPECT_EQ(findPlugin("MarvexVerb", dirs), (root / "one" / "MarvexVerb.so").string());
    EXPECT_EQ(findPlugin("DELAY", dirs), (root / "two" / "marvexdelay.so").string());
    EXPECT_FALSE(findPlugin("chorus", dirs));
    // A full path to an existing file is found even with no folders to search.
    EXPECT_EQ(findPlugin((root / "two" / "marvexdelay.so").string(), {}), (root / "two" / "marvexdelay.so").string());
    EXPECT_FALSE(findPlugin((root / "two" / "missing.so").string(), dirs));
    EXPECT_FALSE(findPlugin("", dirs));
    // Where findPlugin gives an empty result, resolvePlugin throws CommandError instead.
    EXPECT_THROW(resolvePlugin("chorus", dirs), CommandError);

    // One level of subfolders, in name order, after the folder itself and
    // before the next folder; not two levels.
    fs::create_directories(root / "one" / "b-suite");
    fs::create_directories(root / "one" / "a-suite" / "deeper");
    std::ofstream(root / "one" / "b-suite" / "Lsp.so") << "x";
    std::ofstream(root / "one" / "a-suite" / "Lsp.so") << "x";
    std::ofstream(root / "two" / "Lsp.so") << "x";
    std::ofstream(root / "one" / "a-suite" / "deeper" / "Deep.so") << "x";
    // a-suite comes before b-suite by name, and both come before the next listed folder, "two".
    EXPECT_EQ(findPlugin("Lsp", dirs), (root / "one" / "a-suite" / "Lsp.so").string());
    // Deep.so is two levels below a listed folder, so it is not found.
    EXPECT_FALSE(findPlugin("Deep", dirs));
    fs::remove_all(root);
}

TEST(CommandLine, OptionsAndPositionals) {
    // --block takes a value once, --set takes a value and may repeat, and --flag takes no value,
    // as the calls below show.
    constexpr OptionSpec options[] = {{"--block", true, false}, {"--set", true, true}, {"--flag", false, false}};
    // Values are accepted both as "--block=64" and as "--set x=1"; after "--", "--c" is a
    // positional.
    const ParsedArgs args = parseArgs({"a", "--block=64", "--set", "x=1", "b", "--set", "y=2", "--flag", "--", "--c"},
                                      options, "test");
    EXPECT_EQ(args.positionals, (std::vector<std::string>{"a", "b", "--c"}));
    EXPECT_EQ(args.value("--block"), "64");
    EXPECT_EQ(args.values("--set"), (std::vector<std::string>{"x=1", "y=2"}));
    EXPECT_TRUE(args.has("--flag"));
    EXPECT_FALSE(args.help);
    EXPECT_TRUE(parseArgs({"-h"}, options, "test").help);
    // A lone dash is an argument (a file name), not an option.
    EXPECT_EQ(parseArgs({"-"}, options, "test").positionals, std::vector<std::string>{"-"});

    // Refused in turn: an unknown option, a non-repeatable option given twice, an option missing
    // its value, and a value given to a flag.
    EXPECT_THROW(parseArgs({"--nope"}, options, "test"), UsageError);
    EXPECT_THROW(parseArgs({"--block", "1", "--block", "2"}, options, "test"), UsageError);
    EXPECT_THROW(parseArgs({"--block"}, options, "test"), UsageError);
    EXPECT_THROW(parseArgs({"--flag=1"}, options, "test"), UsageError);
}

TEST(CommandLine, NumbersAreParsedWhole) {
    EXPECT_EQ(parseInteger("512", "--block", 1, 65536), 512);
    EXPECT_DOUBLE_EQ(parseNumber("0.25", "v", 0, 1), 0.25);
    EXPECT_DOUBLE_EQ(parseNumber("1", "v", 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(parseNumber("1e-3", "v", 0, 1), 0.001);
    // The whole text must be a decimal integer: spaces, trailing letters, a point, hex and values
    // too large to hold are all refused.
    for (const char* bad : {"", "12x", " 5", "5 ", "1.5", "0x10", "-", "99999999999999999999"})
        EXPECT_THROW(parseInteger(bad, "n", 0, 1000000), UsageError) << bad;
    // The bounds are inclusive: 0 is below the minimum of 1, while parseNumber accepts 1 at a
    // maximum of 1.
    EXPECT_THROW(parseInteger("0", "n", 1, 10), UsageError);
    // NaN and infinities, values just outside the range, and a comma as the decimal mark are
    // refused.
    for (const char* bad : {"", "nan", "inf", "-inf", "0.5x", "1.0001", "-0.1", ".", "1,5"})
        EXPECT_THROW(parseNumber(bad, "v", 0, 1), UsageError) << bad;
    EXPECT_TRUE(isIndexText("13"));
    EXPECT_FALSE(isIndexText("1a"));
    EXPECT_FALSE(isIndexText(""));
}

TEST(AudioFormats, ContainerFromExtension) {
    EXPECT_EQ(containerForPath("a.wav").majorFormat, SF_FORMAT_WAV);
    // Only the final path component's extension counts, and case is ignored.
    EXPECT_EQ(containerForPath("dir.x/A.WAV").majorFormat, SF_FORMAT_WAV);
    EXPECT_EQ(containerForPath("a.flac").majorFormat, SF_FORMAT_FLAC);
    EXPECT_EQ(containerForPath("a.aif").majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("a.aiff").majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("a.ogg").fixedSubtype, SF_FORMAT_VORBIS);
    EXPECT_EQ(containerForPath("a.w64").majorFormat, SF_FORMAT_W64);  // from libsndfile's own table
    EXPECT_THROW(containerForPath("a.xyz"), UsageError);
    EXPECT_THROW(containerForPath("noextension"), UsageError);
    // Headerless output is refused, since it could not be read back.
    EXPECT_THROW(containerForPath("a.raw"), UsageError);  // headerless: could not be read back
}

TEST(AudioFormats, SampleFormatFallsBackOnlyWhenNotAskedFor) {
    const OutputContainer flac = containerForPath("a.flac");
    // FLAC has no float samples, so an unrequested float falls back to PCM 24; when float is asked
    // for explicitly (true), it is an error instead.
    EXPECT_EQ(outputFormatFor(flac, SampleFormat::Float, false, 44100, 2), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_THROW(outputFormatFor(flac, SampleFormat::Float, true, 44100, 2), UsageError);
    EXPECT_EQ(outputFormatFor(containerForPath("a.wav"), SampleFormat::Float, true, 44100, 2),
              SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(parseSampleFormat("PCM16"), SampleFormat::Pcm16);
    EXPECT_FALSE(parseSampleFormat("pcm8"));
    EXPECT_TRUE(clipsAtFullScale(SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    EXPECT_FALSE(clipsAtFullScale(SF_FORMAT_WAV | SF_FORMAT_FLOAT));
}

namespace {
// Root mean square over both channels between two times in seconds, each time truncated to a
// sample index; the mean of the left and right squares is taken sample by sample.
double sectionRms(const StereoSignal& s, double from, double to) {
    const auto first = static_cast<std::size_t>(from * s.sampleRate), last = static_cast<std::size_t>(to * s.sampleRate);
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) sum += 0.5 * (s.left[i] * s.left[i] + s.right[i] * s.right[i]);
    return std::sqrt(sum / static_cast<double>(last - first));
}
}  // namespace

// Two runs must give identical samples, the signal lasts 8 seconds at any rate, peaks near -6
// dBFS, differs between channels somewhere, and follows kDemoSections.
TEST(DemoSignal, ShapeLevelsAndDeterminism) {
    const StereoSignal a = generateDemoSignal(44100);
    const StereoSignal b = generateDemoSignal(44100);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    ASSERT_EQ(a.frames(), 8u * 44100u);
    EXPECT_EQ(generateDemoSignal(48000).frames(), 8u * 48000u);

    float peak = 0.0f;
    bool stereo = false;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        peak = std::max({peak, std::abs(a.left[i]), std::abs(a.right[i])});
        stereo = stereo || a.left[i] != a.right[i];
    }
    EXPECT_NEAR(peak, 0.501f, 1e-4f);  // -6 dBFS
    EXPECT_TRUE(stereo);

    for (const DemoSection& section : kDemoSections) {
        const double rms = sectionRms(a, section.start, section.end);
        if (std::string(section.name) == "silence")
            EXPECT_EQ(rms, 0.0) << section.start;  // tails of effects must be heard alone
        else
            EXPECT_GT(rms, 0.005) << section.name;
    }
    // A compressor needs a loud passage next to a much quieter one.
    EXPECT_GT(20.0 * std::log10(sectionRms(a, 6.6, 7.3) / sectionRms(a, 7.3, 8.0)), 20.0);
}

TEST(TailWatch, WaitsTheMinimumAfterTheInputWhenNothingEchoes) {
    // A minimum of 100 frames after the input and a maximum of 1000, as the expectations below
    // show.
    TailWatch watch(100, 1000);
    for (int i = 0; i < 50; ++i) watch.inputFrame(0.5f, 0.5f);  // an effect without a tail
    // After input that makes no output, the minimum of 100 frames is still needed.
    EXPECT_EQ(watch.framesStillNeeded(), 100);
    for (int i = 0; i < 99; ++i) watch.tailFrame(0.0f);
    EXPECT_EQ(watch.framesStillNeeded(), 1);
    // Sound again after 99 quiet frames: the count starts again, and the wait
    // grows by that silence, since more may follow after as long.
    watch.tailFrame(0.01f);
    // 199 = the minimum of 100 plus the 99 quiet frames that came before the sound.
    EXPECT_EQ(watch.framesStillNeeded(), 199);
    // 1e-6 is -120 dBFS, so it counts as quiet.
    for (int i = 0; i < 198; ++i) watch.tailFrame(1e-6f);  // below -90 dBFS is quiet
    EXPECT_EQ(watch.framesStillNeeded(), 1);
    watch.tailFrame(0.0f);
    EXPECT_EQ(watch.framesStillNeeded(), 0);
}

TEST(TailWatch, AnEchoAfterASilenceMakesTheWaitLonger) {
    TailWatch watch(100, 1000);
    watch.inputFrame(1.0f, 0.0f);  // an impulse
    for (int i = 0; i < 300; ++i) watch.inputFrame(0.0f, 0.0f);
    watch.inputFrame(0.0f, 0.5f);  // its echo, with no input to cause it
    // The 300 silent frames between impulse and echo become the longest gap, and the wait becomes
    // 100 + 300 = 400.
    EXPECT_EQ(watch.longestEchoGap(), 300);
    EXPECT_EQ(watch.framesStillNeeded(), 400);
    // Output that follows the input after a pause is no echo.
    for (int i = 0; i < 500; ++i) watch.inputFrame(0.0f, 0.0f);
    // Output in the same frame as input is not an echo, so the longest gap stays 300.
    watch.inputFrame(0.5f, 0.5f);
    EXPECT_EQ(watch.longestEchoGap(), 300);
}

TEST(TailWatch, APluginThatHasNotAnsweredYetIsWaitedForLonger) {
    TailWatch watch(100, 1000);
    for (int i = 0; i < 10; ++i) watch.inputFrame(0.5f, 0.0f);
    // Input that has drawn no output yet means waiting the maximum of 1000 frames.
    EXPECT_EQ(watch.framesStillNeeded(), 1000);
    // Silent input and silent output: nothing to wait for.
    TailWatch silent(100, 1000);
    for (int i = 0; i < 10; ++i) silent.inputFrame(0.0f, 0.0f);
    EXPECT_EQ(silent.framesStillNeeded(), 100);
}

TEST(Levels, SilenceIsMinusInfinity) {
    // The text is the level in decibels with one decimal, so 1e-9 gives 20 × -9 = -180.0. Zero and
    // values as tiny as 1.6e-18 print as -inf.
    EXPECT_EQ(decibelText(0.0), "-inf dBFS");
    EXPECT_EQ(decibelText(1.6e-18), "-inf dBFS");  // traces of denormal guards
    EXPECT_EQ(decibelText(1.0), "0.0 dBFS");
    EXPECT_EQ(decibelText(1e-9), "-180.0 dBFS");
}

namespace {
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
// WAV sizes are little-endian and AIFF sizes big-endian, so both byte orders are needed.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
}  // namespace

// Each file holds only a header and a few bytes, so any length found must come from what the
// header announces, not from the file's size.
TEST(AudioFormats, TheLengthAHeaderAnnounces) {
    const fs::path root = fs::temp_directory_path() / ("marvex-header-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // WAV: data bytes over block align, after other chunks (an odd-sized one is padded).
    const std::string fmt = std::string("fmt ") + le32(16) + std::string("\x01\x00\x02\x00", 4) + le32(44100) +
                            le32(176400) + std::string("\x04\x00\x10\x00", 4);
    // A 3-byte LIST chunk plus its pad byte, which the reader must skip to reach the data chunk.
    const std::string list = std::string("LIST") + le32(3) + "abc" + '\0';
    writeBytes(root / "cut.wav", "RIFF" + le32(1000) + "WAVE" + fmt + list + "data" + le32(4 * 132300) + "xxxx");
    // 4 × 132300 data bytes over a block of 4 announce 132300 frames, though only 4 bytes follow.
    EXPECT_EQ(announcedFrames((root / "cut.wav").string()), 132300);
    // Streaming writers leave the size open.
    writeBytes(root / "stream.wav", "RIFF" + le32(0xFFFFFFFFu) + "WAVE" + fmt + "data" + le32(0xFFFFFFFFu));
    EXPECT_FALSE(announcedFrames((root / "stream.wav").string()));
    // AIFF: the frame count in COMM.
    writeBytes(root / "cut.aiff", "FORM" + be32(1000) + "AIFF" + "COMM" + be32(18) + std::string("\x00\x02", 2) +
                                      be32(48000) + std::string(12, '\0'));
    EXPECT_EQ(announcedFrames((root / "cut.aiff").string()), 48000);
    writeBytes(root / "text.wav", "not audio at all");
    // Text that isn't audio and a missing file give no length at all.
    EXPECT_FALSE(announcedFrames((root / "text.wav").string()));
    EXPECT_FALSE(announcedFrames((root / "missing.wav").string()));
    fs::remove_all(root);
}

TEST(OutputFiles, NothingIsReplacedUnlessAsked) {
    const fs::path root = fs::temp_directory_path() / ("marvex-output-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string target = (root / "out.bin").string();
    auto contents = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // Without the replace flag an existing file is refused and left as it was; with it, the file
    // is replaced.
    writeWholeFile(target, {'a'}, false);
    EXPECT_EQ(contents(target), "a");
    EXPECT_THROW(writeWholeFile(target, {'b'}, false), CommandError);
    EXPECT_EQ(contents(target), "a");
    writeWholeFile(target, {'c'}, true);
    EXPECT_EQ(contents(target), "c");

    // A file that appears while the new one is written is kept.
    const std::string late = (root / "late.bin").string();
    {
        // A file that appears at the target after the PartialFile is opened makes commit fail,
        // keeps that file, and leaves no .partial file behind.
        PartialFile file(late, false);
        file.write("new", 3);
        std::ofstream(late) << "theirs";
        EXPECT_THROW(file.commit(), CommandError);
    }
    EXPECT_EQ(contents(late), "theirs");
    EXPECT_FALSE(fs::exists(late + ".partial"));

    // An abandoned write leaves nothing behind.
    {
        // Destroyed without commit, it leaves neither the target nor a .partial file.
        PartialFile file((root / "abandoned.bin").string(), false);
        file.write("x", 1);
    }
    EXPECT_FALSE(fs::exists(root / "abandoned.bin"));
    EXPECT_FALSE(fs::exists(root / "abandoned.bin.partial"));
    // A folder is refused as a target, even when replacing is allowed.
    EXPECT_THROW(checkCanWrite(root.string(), true), CommandError);  // a folder, even with --force
    fs::remove_all(root);
}
