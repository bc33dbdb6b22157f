// What marvex does to files it did not make: it never replaces one without
// --force, never uses a partial file someone else made, and leaves no partial
// file behind when interrupted.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "marvex_runner.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    ScratchDir dir;

    void writeText(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string readText(const std::string& name) {
        std::ifstream in(dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // 2000 samples over 2 channels make 1000 frames at 0.1, the count that
    // AForgottenOutIsAUsageErrorAndTheInputSurvives checks after the refused run.
    void writeInput(const std::string& name) {
        writeAudio(dir / name, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(2000, 0.1f));
    }
};

TEST_F(FilesTest, AForgottenOutIsAUsageErrorAndTheInputSurvives) {
    writeInput("song.wav");
    const auto before = std::filesystem::file_size(dir / "song.wav");
    // With only one file named, the command is a usage error whose hint mentions --demo; the file
    // is left with the same size and frame count.
    const RunResult run = runMarvex({"render", "delay", "song.wav"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--demo"), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::file_size(dir / "song.wav"), before);
    EXPECT_EQ(readAudio(dir / "song.wav").frames(), 1000u);
}

TEST_F(FilesTest, ExistingFilesAreReplacedOnlyWithForce) {
    writeInput("in.wav");
    writeText("out.wav", "precious");
    writeText("input.wav", "also precious");
    const std::vector<std::vector<std::string>> refused = {
        {"render", "delay", "in.wav", "out.wav"},
        {"render", "delay", "--demo", "out.wav"},
        {"render", "delay", "--demo", "new.wav", "--write-input", "input.wav"},
    };
    for (const auto& args : refused) {
        const RunResult run = runMarvex(args, dir.path());
        // args.back() names the file that caused the refusal in the failure message.
        EXPECT_EQ(run.status, 1) << args.back();
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("exists (add --force to replace it)"), std::string::npos) << run.err;
    }
    EXPECT_EQ(readText("out.wav"), "precious");
    EXPECT_EQ(readText("input.wav"), "also precious");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.wav"));

    // Even with --force, OUT is never IN, and a folder is never replaced.
    EXPECT_EQ(runMarvex({"render", "delay", "in.wav", "in.wav", "--force"}, dir.path()).status, 2);
    std::filesystem::create_directory(dir / "folder.wav");
    // A directory as the output is a failure with status 1 rather than a usage error, and the
    // directory must still be there afterwards.
    EXPECT_EQ(runMarvex({"render", "delay", "in.wav", "folder.wav", "--force"}, dir.path()).status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.wav"));

    for (const char* force : {"--force", "-y"}) {
        // out.wav is rewritten before each spelling, so both --force and -y are shown replacing an
        // existing file rather than one the previous pass made.
        writeText("out.wav", "precious");
        const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav", force}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readAudio(dir / "out.wav").channels, 2);
    }
}

TEST_F(FilesTest, APartialFileSomeoneElseMadeIsNeverUsed) {
    writeInput("in.wav");
    writeText("out.wav.partial", "someone else's");
    const RunResult run = runMarvex({"render", "delay", "in.wav", "out.wav"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // A leftover out.wav.partial blocks the render with status 1; its contents are untouched, and
    // no out.wav appears.
    EXPECT_NE(run.err.find("out.wav.partial exists"), std::string::npos) << run.err;
    EXPECT_EQ(readText("out.wav.partial"), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST_F(FilesTest, DemoRefusesToReplaceItsFilesUnlessForced) {
    ASSERT_EQ(runMarvex({"demo", "out", "--tail", "0"}, dir.path()).status, 0);
    // The second run is refused with status 1, so the input file's modification time must be
    // unchanged; the forced run must then succeed.
    const auto input = std::filesystem::last_write_time(dir / "out" / "demo-input.wav");
    const RunResult again = runMarvex({"demo", "out", "--tail", "0"}, dir.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds demo-input.wav, delay.wav"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_EQ(std::filesystem::last_write_time(dir / "out" / "demo-input.wav"), input);
    const RunResult forced = runMarvex({"demo", "out", "--tail", "0", "--force"}, dir.path());
    EXPECT_EQ(forced.status, 0) << forced.err;
}

TEST_F(FilesTest, AnInterruptedRenderLeavesNoPartialFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        // An hour of tail: far more than the test waits for.
        MarvexProcess render({"render", "delay", "--demo", "long.wav", "--tail", "3600", "--rate", "8000"}, dir.path());
        // The .partial file appearing shows that writing has begun, so the signal arrives in
        // mid-render.
        ASSERT_TRUE(render.waitFor([&] { return std::filesystem::exists(dir / "long.wav.partial"); }));
        render.signal(signal);
        const MarvexProcess::Ending ending = render.wait();
        // The process must end by the same signal it was sent, and neither the .partial file nor
        // the final file may remain.
        EXPECT_EQ(ending.signal, signal) << ending.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "long.wav.partial"));
        EXPECT_FALSE(std::filesystem::exists(dir / "long.wav"));
    }
}

TEST_F(FilesTest, PluginsAreFoundThroughVstPathsAndOneLevelOfSubfolders) {
    for (const char* variable : {"VST_PATH", "LXVST_PATH"}) {
        // The plug-in sits one subfolder below the directory named in the variable, which is the
        // one level of depth the search is expected to cover.
        const std::filesystem::path shelf = dir / variable / "vendor-plugins";
        std::filesystem::create_directories(shelf);
        std::filesystem::create_symlink(PLUGIN_PATH, shelf / "OtherDelay.so");
        const RunResult run = runMarvex({"info", "OtherDelay"}, dir.path(),
                                        {std::string(variable) + "=/nonexistent:" + (dir / variable).string()});
        ASSERT_EQ(run.status, 0) << variable << ": " << run.err;
        EXPECT_NE(run.out.find((shelf / "OtherDelay.so").string()), std::string::npos) << run.out;
        // Removing the folder keeps the second variable's run from finding the first variable's
        // plug-in.
        std::filesystem::remove_all(dir / variable);
    }
    // ~/.lxvst too (HOME is the scratch folder).
    std::filesystem::create_directories(dir / ".lxvst");
    std::filesystem::create_symlink(PLUGIN_PATH, dir / ".lxvst" / "HomeDelay.so");
    EXPECT_EQ(runMarvex({"info", "HomeDelay"}, dir.path()).status, 0);
}

TEST(MarvexEnvironment, TheCallersSettingsNeverReachTheProgram) {
    const std::vector<std::string> inherited = {"PATH=/bin", "DISPLAY=:0", "HOME=/home/dev", "LANG=de_DE.UTF-8",
                                                "LC_NUMERIC=de_DE.UTF-8", "MARVEX_PLUGIN_PATH=/x", "VST_PATH=/y"};
    // Only HOME set to the scratch folder and LC_ALL=C survive, followed by the extra entries in
    // the order given; every inherited setting is dropped, plug-in paths and locale included.
    const auto environment = marvexEnvironment(inherited, "/scratch", {"DISPLAY=:4242", "PATH=/usr/bin"});
    const std::vector<std::string> expected = {"HOME=/scratch", "LC_ALL=C", "DISPLAY=:4242", "PATH=/usr/bin"};
    EXPECT_EQ(environment, expected);
}

}  // namespace
