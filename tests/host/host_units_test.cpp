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
#include "plugin_resolver.h"

namespace fs = std::filesystem;

TEST(PluginResolver, SearchOrder) {
    const auto dirs = pluginSearchDirs("/a:/b/::/a", "/opt/marvex/bin", "/home/u");
    const std::vector<std::string> expected = {"/a", "/b/", "/opt/marvex/vst", "/opt/marvex/lib/vst",
                                               "/home/u/.vst", "/usr/lib/vst", "/usr/local/lib/vst"};
    EXPECT_EQ(dirs, expected);
    // No environment, no home: only the executable's and the system folders.
    EXPECT_EQ(pluginSearchDirs(nullptr, "/x/bin", nullptr, "/srv/vst").size(), 4u);
    EXPECT_EQ(pluginSearchDirs(nullptr, "/x/bin", nullptr, "/srv/vst")[1], "/srv/vst");
}

TEST(PluginResolver, ShortAndBareNames) {
    std::set<std::string_view> shortNames;
    for (const auto& plugin : knownPlugins()) shortNames.insert(plugin.shortName);
    EXPECT_EQ(shortNames, (std::set<std::string_view>{"delay", "reverb", "flanger", "chorus", "compressor"}));
    EXPECT_EQ(candidateFileNames("delay"), std::vector<std::string>{"marvexdelay.so"});
    EXPECT_EQ(candidateFileNames("Reverb"), std::vector<std::string>{"MarvexVerb.so"});
    EXPECT_EQ(candidateFileNames("MarvexVerb.so"), std::vector<std::string>{"MarvexVerb.so"});
    EXPECT_EQ(candidateFileNames("MarvexVerb"), (std::vector<std::string>{"MarvexVerb.so", "MarvexVerb"}));
}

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
    EXPECT_EQ(findPlugin((root / "two" / "marvexdelay.so").string(), {}), (root / "two" / "marvexdelay.so").string());
    EXPECT_FALSE(findPlugin((root / "two" / "missing.so").string(), dirs));
    EXPECT_FALSE(findPlugin("", dirs));
    EXPECT_THROW(resolvePlugin("chorus", dirs), CommandError);
    fs::remove_all(root);
}

TEST(CommandLine, OptionsAndPositionals) {
    constexpr OptionSpec options[] = {{"--block", true, false}, {"--set", true, true}, {"--flag", false, false}};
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
    for (const char* bad : {"", "12x", " 5", "5 ", "1.5", "0x10", "-", "99999999999999999999"})
        EXPECT_THROW(parseInteger(bad, "n", 0, 1000000), UsageError) << bad;
    EXPECT_THROW(parseInteger("0", "n", 1, 10), UsageError);
    for (const char* bad : {"", "nan", "inf", "-inf", "0.5x", "1.0001", "-0.1", ".", "1,5"})
        EXPECT_THROW(parseNumber(bad, "v", 0, 1), UsageError) << bad;
    EXPECT_TRUE(isIndexText("13"));
    EXPECT_FALSE(isIndexText("1a"));
    EXPECT_FALSE(isIndexText(""));
}

TEST(AudioFormats, ContainerFromExtension) {
    EXPECT_EQ(containerForPath("a.wav").majorFormat, SF_FORMAT_WAV);
    EXPECT_EQ(containerForPath("dir.x/A.WAV").majorFormat, SF_FORMAT_WAV);
    EXPECT_EQ(containerForPath("a.flac").majorFormat, SF_FORMAT_FLAC);
    EXPECT_EQ(containerForPath("a.aif").majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("a.aiff").majorFormat, SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("a.ogg").fixedSubtype, SF_FORMAT_VORBIS);
    EXPECT_EQ(containerForPath("a.w64").majorFormat, SF_FORMAT_W64);  // from libsndfile's own table
    EXPECT_THROW(containerForPath("a.xyz"), CommandError);
    EXPECT_THROW(containerForPath("noextension"), CommandError);
    EXPECT_THROW(containerForPath("a.raw"), CommandError);  // headerless: could not be read back
}

TEST(AudioFormats, SampleFormatFallsBackOnlyWhenNotAskedFor) {
    const OutputContainer flac = containerForPath("a.flac");
    EXPECT_EQ(outputFormatFor(flac, SampleFormat::Float, false, 44100, 2), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_THROW(outputFormatFor(flac, SampleFormat::Float, true, 44100, 2), CommandError);
    EXPECT_EQ(outputFormatFor(containerForPath("a.wav"), SampleFormat::Float, true, 44100, 2),
              SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(parseSampleFormat("PCM16"), SampleFormat::Pcm16);
    EXPECT_FALSE(parseSampleFormat("pcm8"));
    EXPECT_TRUE(clipsAtFullScale(SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    EXPECT_FALSE(clipsAtFullScale(SF_FORMAT_WAV | SF_FORMAT_FLOAT));
}

namespace {
double sectionRms(const StereoSignal& s, double from, double to) {
    const auto first = static_cast<std::size_t>(from * s.sampleRate), last = static_cast<std::size_t>(to * s.sampleRate);
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) sum += 0.5 * (s.left[i] * s.left[i] + s.right[i] * s.right[i]);
    return std::sqrt(sum / static_cast<double>(last - first));
}
}  // namespace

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
