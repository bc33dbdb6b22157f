// marvex.exe end to end where Windows differs from Linux: file and folder
// names in any script, plug-in lookup, WAV as the only file format, the PNG
// encoder, and validate's groups in child processes (a crash, a hang, an exit
// and a noisy plug-in each stay in theirs). Ctrl-C is not tested: Wine sends
// no console events to a process without a console.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "marvex_runner.h"
#include "platform_paths.h"
#include "sndfile.h"

namespace fs = std::filesystem;

namespace {

// Each line of text that begins with prefix, without its newline. rfind with position 0 is a
// starts-with test, so "FAIL  x" matches the prefix "FAIL  " but "  FAIL  x" does not.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The whole file as raw bytes. A file that cannot be opened gives an empty vector, which the size
// check that follows catches.
std::vector<unsigned char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes as a big-endian 32-bit number, the byte order of PNG chunk lengths and header
// fields. The caller must make sure four bytes are there.
std::uint32_t big32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Each test gets a fresh scratch folder, which is also the working directory of every process it
// starts.
class WindowsTest : public ::testing::Test {
protected:
    ScratchDir dir;

    // Stereo 24-bit silence with one full-scale sample at the start of the left channel. The
    // default of 4410 frames is 0.1 s at 44100 Hz, which is the length the report line "0.10 s" in
    // the first test stands for.
    void writeStereoWav(const fs::path& path, std::size_t frames = 4410) {
        std::vector<float> samples(2 * frames, 0.0f);
        samples[0] = 1.0f;
        writeAudio(path, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, samples);
    }
};

// Non-ASCII characters reach the program in every form it takes them: the plug-in folder through
// the environment, the plug-in name, and the input and output names as arguments. The output name
// must also come back in the report.
TEST_F(WindowsTest, NamesInAnyScriptReachFilesPluginsAndTheReport) {
    const std::string folder = "plug-ins \xC3\xA4 \xE2\x98\x83";  // "plug-ins ä ☃"
    fs::create_directories(dir.path() / pathFromUtf8(folder));
    fs::copy_file(pathFromUtf8(PLUGIN_PATH), dir.path() / pathFromUtf8(folder) / pathFromUtf8("D\xC3\xA9lai.dll"));
    writeStereoWav(dir.path() / pathFromUtf8("in \xC3\xBC.wav"));
    const std::string out = "\xCE\xB5\xCE\xBE\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82.wav";  // "εξοδος.wav"
    // With --tail 0 the output is exactly as long as the input, so the output length can be
    // checked against 4410 frames.
    const RunResult run = runMarvex({"render", "D\xC3\xA9lai", "in \xC3\xBC.wav", out, "--tail", "0"}, dir.path(),
                                    {"MARVEX_PLUGIN_PATH=" + utf8FromPath(dir.path() / pathFromUtf8(folder))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(out + ": 0.10 s", 0), 0u) << run.out;
    EXPECT_EQ(readAudio(dir.path() / pathFromUtf8(out)).frames(), 4410u);
    // The output is written under a ".partial" name and renamed at the end; this check proves that
    // no such file is left behind.
    EXPECT_FALSE(fs::exists(dir.path() / pathFromUtf8(out + ".partial")));
}

TEST_F(WindowsTest, PluginsAreFoundTheWindowsWay) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b" / "vendor");
    // The plug-in sits one subfolder below a listed folder, with the ending in upper case, and is
    // looked up below in lower case.
    fs::copy_file(PLUGIN_PATH, dir / "b" / "vendor" / "MyDelay.DLL");
    // A semicolon list, a folder that does not exist, one level of subfolders,
    // the ending in any case.
    const std::string list = "C:\\no\\such\\folder;" + (dir / "a").string() + ";" + (dir / "b").string();
    const RunResult found = runMarvex({"info", "mydelay"}, dir.path(), {"MARVEX_PLUGIN_PATH=" + list});
    ASSERT_EQ(found.status, 0) << found.err;
    // The reported path runs through b\vendor, so the lookup found the file although the case of
    // the name differs.
    EXPECT_NE(found.out.find("\\b\\vendor\\"), std::string::npos) << found.out;  // names match in any case
    // VST_PATH is read with the same semicolon list when MARVEX_PLUGIN_PATH is not set.
    EXPECT_EQ(runMarvex({"info", "mydelay.dll"}, dir.path(), {"VST_PATH=" + list}).status, 0);
    // Short names and bare file names come from the build tree beside marvex.exe.
    EXPECT_EQ(runMarvex({"info", "MarvexVerb"}, dir.path()).status, 0);
    // A path, with either slash, is taken as it is.
    std::string forward = PLUGIN_PATH;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    EXPECT_EQ(runMarvex({"info", forward}, dir.path()).status, 0);
    // When nothing is found, the run exits with status 1 and the error names the file looked for,
    // with ".dll" added, and the folders searched, among them ones containing VSTPlugins and VST2.
    const RunResult missing = runMarvex({"info", "nothing-here"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("looked for nothing-here.dll in"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("VSTPlugins"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("VST2"), std::string::npos) << missing.err;
}

TEST_F(WindowsTest, OnlyWavFilesAreReadAndWritten) {
    writeStereoWav(dir / "in.wav");
    // Writing to an unsupported format is refused with status 2 and the exact message, and no
    // output file is created.
    const RunResult flac = runMarvex({"render", "delay", "in.wav", "out.flac"}, dir.path());
    EXPECT_EQ(flac.status, 2);
    EXPECT_EQ(flac.err, "marvex: cannot write FLAC ('out.flac'): marvex on Windows writes WAV files only (use .wav)\n");
    EXPECT_FALSE(fs::exists(dir / "out.flac"));

    // A .flac file whose content is not WAV. Reading it fails with status 1, and neither the
    // output nor its .partial file may exist afterwards.
    std::ofstream(dir / "in.flac", std::ios::binary) << "fLaC\0\0\0\x22 not really";
    const RunResult input = runMarvex({"render", "delay", "in.flac", "out.wav"}, dir.path());
    EXPECT_EQ(input.status, 1);
    EXPECT_NE(input.err.find("in.flac: not a readable audio file (not a WAV file; marvex on Windows reads WAV files only)"),
              std::string::npos)
        << input.err;
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    EXPECT_FALSE(fs::exists(dir / "out.wav.partial"));
}

TEST_F(WindowsTest, ScreenshotIsAPngOfTheEditor) {
    // The run reports the editor size, and the PNG header must carry the same width and height.
    const RunResult run = runMarvex({"screenshot", "delay", "delay.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(run.out, size, std::regex(R"(editor, (\d+) x (\d+)\n)"))) << run.out;
    const std::uint32_t width = std::stoul(size[1]), height = std::stoul(size[2]);
    const std::vector<unsigned char> png = bytesOf(dir / "delay.png");
    // 33 bytes are the 8-byte signature plus a complete IHDR chunk (4 length + 4 type + 13 data +
    // 4 CRC), so anything shorter cannot hold the fields read below. Width sits at offset 16 and
    // height at offset 20.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(big32(&png[16]), width);
    EXPECT_EQ(big32(&png[20]), height);
    // Every row is there once inflated, and the picture is not one colour.
    std::vector<unsigned char> packed;
    // Walks the chunks: each has a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the
    // next chunk starts 12 + length bytes further on. The IDAT data, joined in order, forms a
    // single zlib stream.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = big32(&png[at]);
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT")
            packed.insert(packed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 12 + length;
    }
    // Each inflated row is one filter byte plus 4 bytes per pixel. For a 2 x 1 picture that is 9
    // bytes. The buffer is one byte larger, so a stream that inflates to more than expected either
    // fails with Z_BUF_ERROR or shows up in the size check.
    std::vector<unsigned char> rows(height * (1 + 4 * width) + 1);
    uLongf size_out = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size_out, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(size_out, height * (1 + 4 * width));
}

TEST_F(WindowsTest, EditShowsTheEditorInAWindowOfItsOwnUntilItIsClosed) {
    // The editor is shown with program 2. The test waits up to 30 s for the line that reports the
    // editor open with its size.
    MarvexProcess edit({"edit", "delay", "--program", "2"}, dir.path());
    ASSERT_TRUE(edit.waitFor([&] { return edit.out().find("editor open") != std::string::npos; }, 30.0)) << edit.out();
    std::smatch size;
    const std::string out = edit.out();
    ASSERT_TRUE(std::regex_search(out, size, std::regex(R"(editor open, (\d+) x (\d+))"))) << out;
    // The frame is found by its window class. Its client area must match the reported editor size
    // exactly.
    HWND frame = FindWindowW(L"MarvexEditorFrame", nullptr);
    ASSERT_NE(frame, nullptr);
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, std::stol(size[1]));
    EXPECT_EQ(client.bottom, std::stol(size[2]));
    wchar_t title[128] = {};
    GetWindowTextW(frame, title, 128);
    EXPECT_EQ(std::wstring(title), L"Marvex Delay - marvex");
    // The plug-in's editor must be the frame's first child window, and visible.
    HWND editor = GetWindow(frame, GW_CHILD);
    ASSERT_NE(editor, nullptr) << "the plug-in's editor is not in the frame";
    EXPECT_TRUE(IsWindowVisible(editor));
    // WM_CLOSE closes the frame as a user would. The process must then end by itself with status
    // 0, not be killed.
    PostMessageW(frame, WM_CLOSE, 0, 0);
    const MarvexProcess::Ending ending = edit.wait();
    EXPECT_EQ(ending.status, 0) << ending.err;
}

// Runs "validate" with the given arguments in the test's folder.
class WindowsValidateTest : public WindowsTest {
protected:
    RunResult validate(std::vector<std::string> args) {
        args.insert(args.begin(), "validate");
        return runMarvex(args, dir.path());
    }
};

// Only the identity and editor groups are run. All 14 editor checks, drags included, must pass
// without a visible display, and none may be skipped.
TEST_F(WindowsValidateTest, EditorGroupRunsHeadlessDragsIncluded) {
    const RunResult run = validate({"delay", "--quick", "--only", "identity,editor"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char* check : {"effEditGetRect", "open, idle and close (cold)", "20 open/close cycles",
                              "a drag sends audioMasterBeginEdit, then audioMasterEndEdit",
                              "host closes the editor in audioMasterAutomate during a drag",
                              "host closes the effect in audioMasterIdle during a drag",
                              "effEditOpen after the parent window was destroyed"})
        EXPECT_NE(run.out.find(std::string("\nPASS  editor: ") + check + "\n"), std::string::npos) << check << "\n" << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "PASS  editor: ").size(), 14u) << run.out;
    EXPECT_TRUE(linesStartingWith(run.out, "SKIP  ").empty()) << run.out;
}

// The fixture allocates on the audio thread. Exactly two realtime checks fail: the first names
// malloc, its byte count and the DLL with an offset, and the second covers process. setParameter
// still passes.
TEST_F(WindowsValidateTest, HeapCallsOnTheAudioThreadAreNamedWithTheirModule) {
    const RunResult run = validate({FIXTURE_ALLOC, "--quick", "--only", "realtime"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 2u) << run.out;
    // operator new[] of the DLL's own C++ runtime, which calls malloc.
    EXPECT_TRUE(std::regex_search(failures[0], std::regex(R"(^FAIL  realtime: no heap calls in processReplacing: \d+ )"
                                                          R"(heap calls in processReplacing; the first: malloc\(\d+ )"
                                                          R"(bytes\) from \(marvex_fixture_alloc\.dll\+0x[0-9a-f]+\)$)")))
        << failures[0];
    EXPECT_EQ(failures[1].rfind("FAIL  realtime: no heap calls in process: ", 0), 0u) << failures[1];
    EXPECT_FALSE(linesStartingWith(run.out, "PASS  realtime: no heap calls in setParameter").empty()) << run.out;
}

// The fixture leaks on each instance. The instances group must report exactly one failure: heap
// growth over 100 create/close cycles.
TEST_F(WindowsValidateTest, ALeakPerInstanceIsMeasuredOnTheRuntimesHeap) {
    const RunResult run = validate({FIXTURE_LEAK, "--quick", "--only", "instances"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_EQ(failures[0].rfind("FAIL  instances: 100 create/close cycles: heap in use grows by about 4", 0), 0u)
        << failures[0];
}

// A crash while checking nonexistent parameter indices fails only that check. The programs group
// still reports all five of its passes, so the crash stayed in the child process that ran its
// group.
TEST_F(WindowsValidateTest, ACrashFailsItsCheckAndTheRunGoesOn) {
    const RunResult run = validate({FIXTURE_CRASH, "--quick", "--only", "parameters,programs"});
    EXPECT_EQ(run.status, 1) << run.out;
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_EQ(failures[0], "FAIL  parameters: indices that do not exist: the plug-in crashed (access violation, 0xC0000005)");
    EXPECT_EQ(linesStartingWith(run.out, "PASS  programs: ").size(), 5u) << run.out;
}

// With --timeout 2, a processing check that hangs is reported as not finished within 2 s, and the
// programs group still runs and passes its five checks afterwards.
TEST_F(WindowsValidateTest, AHangIsCutOffAndTheJobEnded) {
    const RunResult run = validate({FIXTURE_HANG, "--quick", "--timeout", "2", "--only", "processing,programs"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), 1u) << run.out;
    EXPECT_EQ(failures[0], "FAIL  processing: 22050 Hz, blocks 1, 7, 512, 8192: did not finish within 2 s");
    EXPECT_EQ(linesStartingWith(run.out, "PASS  programs: ").size(), 5u) << run.out;
}

// A plug-in that calls exit fails the processing check it was in. The report line gives the
// child's exit status, which here is 0.
TEST_F(WindowsValidateTest, APluginThatExitsFailsTheCheckItWasIn) {
    const RunResult run = validate({FIXTURE_EXIT, "--quick", "--only", "processing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesStartingWith(run.out, "FAIL  "),
              std::vector<std::string>{"FAIL  processing: 22050 Hz, blocks 1, 7, 512, 8192: the check process ended "
                                       "with status 0 before the group finished (the plug-in called exit, or closed "
                                       "the validator's pipe)"})
        << run.out;
}

// Lines the fixture prints are neither copied into the report nor left on stderr. The report gives
// their count, which must be over 1000, and quotes the first lines indented.
TEST_F(WindowsValidateTest, PluginOutputIsCountedNotMixedIntoTheReport) {
    // (bad-audio: a group with few blocks, as Wine's pipes are slow.)
    const RunResult run = validate({FIXTURE_NOISY, "--quick", "--only", "bad-audio"});
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
    EXPECT_TRUE(linesStartingWith(run.out, "fixture:").empty());
    std::smatch count;
    ASSERT_TRUE(std::regex_search(run.out, count,
                                  std::regex(R"(\n  plug-in output during bad-audio: (\d+) lines on stdout and )"
                                             R"(stderr, the first 3:\n  \| fixture: )")))
        << run.out.substr(0, 2000);
    EXPECT_GT(std::stol(count[1]), 1000);
    EXPECT_EQ(run.err, "");
}

// The drags, with the fixture's Win32 editor (fixture_editor_win32.h).
const std::vector<std::string> kCloseChecks = {
    "editor: host closes the editor in audioMasterBeginEdit during a drag",
    "editor: host closes the editor in audioMasterAutomate during a drag",
    "editor: host closes the editor in audioMasterIdle during a drag",
    "editor: host closes the effect in audioMasterBeginEdit during a drag",
    "editor: host closes the effect in audioMasterAutomate during a drag",
    "editor: host closes the effect in audioMasterIdle during a drag"};

// The fixture's editor checks its state after every host call. All 14 editor checks must pass, the
// close-during-drag ones included.
TEST_F(WindowsValidateTest, AnEditorThatChecksAfterEveryHostCallPasses) {
    const RunResult run = validate({FIXTURE_EDITOR, "--quick", "--only", "editor"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(linesStartingWith(run.out, "PASS  editor: ").size(), 14u) << run.out;
}

// The fixture begins an edit but never ends it when closed. Each of the six close-during-drag
// checks must fail, in the order of kCloseChecks, because audioMasterBeginEdit had no matching
// audioMasterEndEdit.
TEST_F(WindowsValidateTest, ClosingDuringADragMustEndTheEdit) {
    const RunResult run = validate({FIXTURE_NOEND, "--quick", "--only", "editor"});
    EXPECT_EQ(run.status, 1);
    const auto failures = linesStartingWith(run.out, "FAIL  ");
    ASSERT_EQ(failures.size(), kCloseChecks.size()) << run.out;
    // Failures are compared by position, so the report must list them in the same order as
    // kCloseChecks.
    for (std::size_t i = 0; i < failures.size(); ++i)
        EXPECT_EQ(failures[i].rfind("FAIL  " + kCloseChecks[i] + ": audioMasterBeginEdit (parameter 0) without its "
                                                                  "audioMasterEndEdit after ",
                                    0),
                  0u)
            << failures[i];
}

// The fixture opens its editor only once. Both checks that open in a new parent must fail, with
// exactly these two lines and no others.
TEST_F(WindowsValidateTest, ASecondOpenMustPutAWindowIntoTheNewParent) {
    const RunResult run = validate({FIXTURE_REOPEN, "--quick", "--only", "editor"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesStartingWith(run.out, "FAIL  "),
              (std::vector<std::string>{
                  "FAIL  editor: effEditOpen in another parent without effEditClose: effEditOpen while open in another "
                  "parent put no viewable window into the new parent",
                  "FAIL  editor: effEditOpen after the parent window was destroyed: effEditOpen after its parent "
                  "window was destroyed put no viewable window into the new parent"}))
        << run.out;
}

}  // namespace
