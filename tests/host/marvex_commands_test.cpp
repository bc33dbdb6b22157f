// marvex info, bench, demo, help and the error paths, through the built program.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <regex>

#include "marvex_runner.h"

namespace {

// Gtest builds a new fixture for each test, so each test gets its own ScratchDir, which every
// runMarvex call here uses as the program's working directory; files from one test are never seen
// by another.
class CommandTest : public ::testing::Test {
protected:
    ScratchDir dir;

    // The temporary ofstream is flushed and closed at the end of the full expression, so the file
    // is complete before the next runMarvex starts.
    void writeText(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // 200 interleaved samples over 2 channels make 100 frames of 16-bit silence; the final check
    // of ErrorsGiveOneLineAndNoOutputFile relies on that count of 100.
    void writeStereoWav(const std::string& name) {
        writeAudio(dir / name, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(200, 0.0f));
    }
};

// The regexes check the line layout as well as the values: "Inputs:\s+2\n" requires the count to
// end its line, and the last pattern requires parameter 13, Mono, to start a line with raw value
// 0.0000 shown as off.
TEST_F(CommandTest, InfoDescribesTheDelay) {
    const RunResult run = runMarvex({"info", "delay"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_NE(out.find("Marvex Delay"), std::string::npos);
    EXPECT_NE(out.find("Brenmoor"), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(Unique ID:\s+MxDs \(0x4D784473\))")));
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(Flags:\s+25 \(HasEditor CanMono CanReplacing\))")));
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(Inputs:\s+2\n)")));
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(1in1out yes, 1in2out yes, 2in2out yes)")));
    EXPECT_NE(out.find("Programs (10):"), std::string::npos);
    EXPECT_NE(out.find("Parameters (14):"), std::string::npos);
    // %02d pads the number, so the ten programs are expected as "Basic Delay 01" through "Basic
    // Delay 10".
    for (int p = 1; p <= 10; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Basic Delay %02d", p);
        EXPECT_NE(out.find(name), std::string::npos) << name;
    }
    // The asterisk marks the current program; with no --program it is expected at index 0, so the
    // listing counts from zero.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\*\s+0  Basic Delay 01)")));
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\n\s+13  Mono\s+0\.0000  off)")));
}

// Counting from zero, "Basic Delay 03" is index 2, and that is the row expected to carry the
// asterisk.
TEST_F(CommandTest, InfoShowsTheChosenProgramAndSettings) {
    const RunResult run =
        runMarvex({"info", "delay", "--program", "Basic Delay 03", "--set", "delay l=0.25"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\*\s+2  Basic Delay 03)"))) << run.out;
    // The row shows the raw value 0.2500 next to its display form, 250.0 ms, and the trailing \n
    // requires the unit to end the line.
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\n\s+0  Delay L\s+0\.2500  250\.0\s+ms\n)"))) << run.out;
}

TEST_F(CommandTest, NamesMatchWhateverTheirCaseAndSurroundingSpaces) {
    // The fixture's names are "  Gain ", " Level " and "  Quiet Room ".
    const RunResult run = runMarvex({"info", LATE_SIZE_PLUGIN, "--program", "quiet room", "--set", "GAIN=0.5",
                                     "--set", " level =0.75"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The \s* accepts "Quiet Room" with or without the fixture's leading spaces before it.
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\*\s+0  \s*Quiet Room)"))) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\n\s+0\s+Gain\s+0\.5000)"))) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\n\s+1\s+Level\s+0\.7500)"))) << run.out;
    // "Quiet" is only the start of a program name and is expected to be refused with status 2; the
    // error lists the names trimmed.
    const RunResult unknown = runMarvex({"info", LATE_SIZE_PLUGIN, "--program", "Quiet"}, dir.path());
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("(programs: Quiet Room, Loud)"), std::string::npos) << unknown.err;
}

// The /nonexistent entry must be passed over; the fake library in "first" is then found and fails
// to load, giving status 1 with an error that names that directory.
TEST_F(CommandTest, PluginPathEnvironmentComesFirst) {
    std::filesystem::create_directories(dir / "first");
    writeText("first/marvexdelay.so", "not a library");
    const RunResult bogus =
        runMarvex({"info", "delay"}, dir.path(), {"MARVEX_PLUGIN_PATH=/nonexistent:" + (dir / "first").string()});
    EXPECT_EQ(bogus.status, 1);
    EXPECT_NE(bogus.err.find((dir / "first").string()), std::string::npos) << bogus.err;

    std::filesystem::create_directories(dir / "second");
    std::filesystem::create_symlink(PLUGIN_PATH, dir / "second" / "marvexdelay.so");
    // The name is given without ".so", and the output must show the directory it was loaded from.
    const RunResult real = runMarvex({"info", "marvexdelay"}, dir.path(),
                                     {"MARVEX_PLUGIN_PATH=" + (dir / "second").string()});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_NE(real.out.find((dir / "second").string()), std::string::npos);
    // A path is taken as it is.
    EXPECT_EQ(runMarvex({"info", PLUGIN_PATH}, dir.path()).status, 0);
}

TEST_F(CommandTest, BenchMeasuresSeveralPluginsSideBySide) {
    // Three plug-ins are named ("delay", a path and "delay@sse2"), so the table has three numbered
    // rows plus the unnumbered "copy" row.
    const RunResult run = runMarvex(
        {"bench", "delay", PLUGIN_PATH, "delay@sse2", "--seconds", "0.2", "--rounds", "3", "--block", "256"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // One row per plug-in, numbered, then the copy; the first is its own yardstick.
    const std::regex row(R"((\d*)\s+(\S.*?)\s+([0-9.]+)\s+([0-9.]+)\s+([0-9]+)\s+([0-9.]+)\n)");
    std::vector<std::smatch> rows;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back(*it);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[1][1], "2");
    EXPECT_EQ(rows[2][2], "Marvex Delay @sse2");  // a processing path of its own
    EXPECT_EQ(rows[3][2], "copy");
    EXPECT_EQ(rows[0][6], "1.00");
    for (const auto& r : rows) EXPECT_GT(std::stod(r[3]), 0.0) << r[0];
    // After the table, a legend maps each row number to its plug-in; the second entry shows the
    // path exactly as it was given.
    EXPECT_NE(run.out.find("1: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("2: ") + PLUGIN_PATH), std::string::npos) << run.out;
}

TEST_F(CommandTest, DemoWritesInputAndEveryBuiltPlugin) {
    // The demo input is 8 s at 44100 Hz, and --tail 0.5 adds 22050 frames to the rendered
    // delay.wav.
    const RunResult run = runMarvex({"demo", "demo-out", "--tail", "0.5"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const AudioData input = readAudio(dir / "demo-out" / "demo-input.wav");
    EXPECT_EQ(input.channels, 2);
    EXPECT_EQ(input.frames(), 8u * 44100u);
    const AudioData delay = readAudio(dir / "demo-out" / "delay.wav");
    EXPECT_EQ(delay.frames(), 8u * 44100u + 22050u);
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(delay\s+peak\s+-?[0-9.]+ dBFS\s+RMS\s+-?[0-9.]+ dBFS)")))
        << run.out;
}

TEST_F(CommandTest, HelpForEveryCommand) {
    const RunResult general = runMarvex({"--help"}, dir.path());
    EXPECT_EQ(general.status, 0);
    EXPECT_NE(general.out.find("usage: marvex"), std::string::npos);
    EXPECT_NE(general.out.find("Exit status:"), std::string::npos);
    // Each literal is copied into a std::string so that "usage: marvex " + command concatenates.
    for (const std::string command : {"info", "render", "demo", "bench"}) {
        const RunResult viaHelp = runMarvex({"help", command}, dir.path());
        const RunResult viaFlag = runMarvex({command, "--help"}, dir.path());
        EXPECT_EQ(viaHelp.status, 0);
        EXPECT_EQ(viaFlag.status, 0);
        EXPECT_NE(viaHelp.out.find("usage: marvex " + command), std::string::npos);
        // "help COMMAND" and "COMMAND --help" must print identical text.
        EXPECT_EQ(viaHelp.out, viaFlag.out);
    }
    // With no arguments at all, the program is expected to exit with status 2, the code for a
    // wrong command line.
    EXPECT_EQ(runMarvex({}, dir.path()).status, 2);
}

// One row of the error table: the arguments, the expected exit status, and a substring the error
// line must contain; status 0 marks the single case expected to succeed.
struct ErrorCase {
    std::vector<std::string> args;
    int status;
    const char* mentions;
};

TEST_F(CommandTest, ErrorsGiveOneLineAndNoOutputFile) {
    writeStereoWav("in.wav");
    writeText("notes.txt", "just some text\n");
    // 1: the work failed (files, plug-ins); 2: the command line is wrong.
    const ErrorCase cases[] = {
        {{"render", "delay", "missing.wav", "out.wav"}, 1, "missing.wav"},
        {{"render", "delay", "notes.txt", "out.wav"}, 1, "notes.txt"},
        {{"render", "./notes.txt", "in.wav", "out.wav"}, 1, "notes.txt"},
        {{"render", "./in.wav", "in.wav", "out.wav"}, 1, "in.wav"},
        {{"render", "nosuchplugin", "in.wav", "out.wav"}, 1, "nosuchplugin"},
        {{"render", "delay", "in.wav", "out.wav", "--set", "Wobble=0.5"}, 2, "(parameters: Delay L, Delay R, Fdbk L"},
        {{"render", "delay", "in.wav", "out.wav", "--set", "14=0.5"}, 2, "14"},
        {{"render", "delay", "in.wav", "out.wav", "--set", "0=1.5"}, 2, "1.5"},
        {{"render", "delay", "in.wav", "out.wav", "--set", "0"}, 2, "PARAM=VALUE"},
        {{"render", "delay", "in.wav", "out.wav", "--program", "Basic Delay 11"},
         2,
         "unknown program 'Basic Delay 11' (programs: Basic Delay 01, Basic Delay 02,"},
        {{"render", "delay", "in.wav", "out.wav", "--program", "10"}, 2, "10"},
        {{"render", "delay", "in.wav", "out.wav", "--block", "abc"}, 2, "abc"},
        {{"render", "delay", "in.wav", "out.wav", "--block", "0"}, 2, "--block"},
        {{"render", "delay", "in.wav", "out.wav", "--tail", "-1"}, 2, "--tail"},
        {{"render", "delay", "in.wav", "out.wav", "--tail", "forever"}, 2, "--tail"},
        {{"render", "delay", "in.wav", "out.wav", "--frobnicate"}, 2, "--frobnicate"},
        {{"render", "delay", "in.wav", "out.wav", "--format", "pcm8"}, 2, "pcm8"},
        {{"render", "delay", "in.wav", "out.wav", "--format", "float", "--force"}, 0, ""},
        {{"render", "delay", "in.wav", "out.flac", "--format", "float"}, 2, "FLAC"},
        {{"render", "delay", "in.wav", "out.wav", "--rate", "48000"}, 2, "--rate"},
        {{"render", "delay", "in.wav", "out.xyz"}, 2, "out.xyz"},
        {{"render", "delay", "in.wav", "in.wav"}, 2, "in.wav"},
        {{"render", "delay", "in.wav", "out.wav", "--demo"}, 2, "--demo"},
        {{"render", "delay", "--demo"}, 2, "--demo"},
        {{"render", "delay"}, 2, "render"},
        {{"info"}, 2, "info"},
        {{"info", "delay", "--program", "x"}, 2, "Basic Delay 10)"},
        {{"bench", "delay", "--seconds", "x"}, 2, "--seconds"},
        {{"help", "frobnicate"}, 2, "frobnicate"},
        {{"frobnicate"}, 2, "frobnicate"},
    };
    for (const ErrorCase& c : cases) {
        std::string label;
        // The arguments joined with spaces label each failed expectation, so the failing case can
        // be told apart.
        for (const auto& a : c.args) label += a + " ";
        if (c.status == 0) {
            // A well-formed command among them, to show the rest fail for their own reasons.
            EXPECT_EQ(runMarvex(c.args, dir.path()).status, 0) << label;
            // The successful case writes out.wav; removing it keeps the checks of the later cases,
            // that no out.wav exists, meaningful.
            std::filesystem::remove(dir / "out.wav");
            continue;
        }
        const RunResult run = runMarvex(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
        // Every failure must give exactly one line on stderr, beginning "marvex: ", and must leave
        // neither out.wav nor its .partial sibling behind.
        EXPECT_EQ(lineCount(run.err), 1) << label << "\n" << run.err;
        // rfind with position 0 only tries a match at the start, so a result of 0 means the text
        // starts with the prefix.
        EXPECT_EQ(run.err.rfind("marvex: ", 0), 0u) << label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << label << "\n" << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav")) << label;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav.partial")) << label;
    }
    // The input survived the attempt to render onto itself.
    EXPECT_EQ(readAudio(dir / "in.wav").frames(), 100u);
}

}  // namespace
