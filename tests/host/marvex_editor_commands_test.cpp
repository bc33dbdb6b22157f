// marvex screenshot and marvex edit, through the built program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdint>
#include <fstream>

#include "marvex_runner.h"
#include "xvfb_server.h"

namespace {

// Width and height from a PNG file's header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // Only bytes 1 to 3 of the signature are checked; a short or non-PNG file yields 0 x 0, so the
    // size assertions fail instead of reading leftover bytes.
    if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    // PNG stores integers big-endian; after the 8-byte signature and the 4-byte length and 4-byte
    // type of the IHDR chunk, the width is at byte 16 and the height at byte 20.
    auto be32 = [&](int at) {
        return static_cast<std::uint32_t>(header[at]) << 24 | static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(EditorCommands, ScreenshotDrawsTheEditorWithoutADisplay) {
    ScratchDir dir;
    // An empty DISPLAY means the screenshot must be drawn without an X server, at the editor's 160
    // x 120.
    const RunResult run = runMarvex({"screenshot", EDITOR_PLUGIN, "shot.png"}, dir.path(), {"DISPLAY="});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto [width, height] = pngSize(dir / "shot.png");
    EXPECT_EQ(width, 160u);
    EXPECT_EQ(height, 120u);
    EXPECT_NE(run.out.find("160 x 120"), std::string::npos) << run.out;
}

TEST(EditorCommands, PluginsWithoutAnEditorOrADisplayGiveOneLine) {
    ScratchDir dir;
    RunResult run = runMarvex({"screenshot", NO_EDITOR_PLUGIN, "shot.png"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("has no editor"), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));

    // No display, whatever the caller's environment has (the runner's
    // DISPLAY replaces the inherited one).
    for (const char* display : {"DISPLAY=:4242", "DISPLAY="}) {
        run = runMarvex({"edit", EDITOR_PLUGIN}, dir.path(), {display});
        EXPECT_EQ(run.status, 1) << display;
        EXPECT_NE(run.err.find("X display"), std::string::npos) << run.err;
    }

    // An editor that tells its size only once open, and does not draw headless.
    run = runMarvex({"screenshot", LATE_SIZE_PLUGIN, "late.png"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("only Marvex plug-ins can be drawn without a display; use marvex edit"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));

    // With no output file given, the screenshot command is expected to be a usage error, status 2.
    run = runMarvex({"screenshot", EDITOR_PLUGIN}, dir.path());
    EXPECT_EQ(run.status, 2);
}

TEST(EditorCommands, AScreenshotNeverReplacesAnotherFile) {
    ScratchDir dir;
    std::ofstream(dir / "victim.wav") << "audio";
    // A non-.png output is refused as a usage error even with --force, so victim.wav keeps its 5
    // bytes.
    RunResult run = runMarvex({"screenshot", EDITOR_PLUGIN, "victim.wav", "--force"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(".png"), std::string::npos) << run.err;
    std::ofstream(dir / "shot.png") << "older picture";
    run = runMarvex({"screenshot", EDITOR_PLUGIN, "shot.png"}, dir.path());
    // Without --force, an existing shot.png is a failure with status 1, and the file keeps its 13
    // bytes of "older picture".
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::file_size(dir / "shot.png"), 13u);
    EXPECT_EQ(std::filesystem::file_size(dir / "victim.wav"), 5u);
    // -y is accepted in place of --force, and the old file is replaced by a real 160 x 120 PNG.
    run = runMarvex({"screenshot", EDITOR_PLUGIN, "shot.png", "-y"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pngSize(dir / "shot.png"), std::make_pair(160u, 120u));
}

// The size of the top-level window whose name ends in " - marvex", or 0 x 0.
std::pair<int, int> marvexWindowSize(const std::string& display) {
    // A separate client connection is opened, so this works while the marvex process holds its
    // own; if the display cannot be opened, the result is 0 x 0.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return {0, 0};
    std::pair<int, int> size{0, 0};
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Only direct children of the root window are scanned; if several titles match, the last one
    // listed wins.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (!XFetchName(d, children[i], &name) || !name) continue;
            const std::string title = name;
            // The title has already been copied into a std::string, so the X-allocated name can be
            // freed at once.
            XFree(name);
            XWindowAttributes attributes{};
            if (title.ends_with(" - marvex") && XGetWindowAttributes(d, children[i], &attributes))
                size = {attributes.width, attributes.height};
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return size;
}

// Skipped rather than failed when Xvfb cannot be started.
TEST(EditorCommands, TheEditWindowTakesTheSizeTheEditorGivesOnceOpenAndFollowsIt) {
    XvfbServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb is not available";
    ScratchDir dir;
    MarvexProcess edit({"edit", LATE_SIZE_PLUGIN}, dir.path(), {"DISPLAY=" + server.name()});
    // The two log lines are awaited in order: the size the editor reports on opening, then its
    // later resize.
    ASSERT_TRUE(edit.waitFor([&] { return edit.out().find("editor open, 240 x 160") != std::string::npos; }))
        << edit.out();
    ASSERT_TRUE(edit.waitFor([&] { return edit.out().find("editor resized to 320 x 200") != std::string::npos; }))
        << edit.out();
    // The window size is polled until X reports the resized 320 x 200, because the resize reaches
    // the server some time after it is logged.
    EXPECT_TRUE(edit.waitFor([&] { return marvexWindowSize(server.name()) == std::make_pair(320, 200); }))
        << marvexWindowSize(server.name()).first << " x " << marvexWindowSize(server.name()).second;
    // SIGTERM is expected to end the edit session normally, with exit status 0.
    edit.signal(SIGTERM);
    const MarvexProcess::Ending ending = edit.wait();
    EXPECT_EQ(ending.status, 0) << ending.err;
}

}  // namespace
