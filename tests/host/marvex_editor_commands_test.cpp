// marvex screenshot and marvex edit, through the built program.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "marvex_runner.h"

namespace {

// Width and height from a PNG file's header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    auto be32 = [&](int at) {
        return static_cast<std::uint32_t>(header[at]) << 24 | static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(EditorCommands, ScreenshotDrawsTheEditorWithoutADisplay) {
    ScratchDir dir;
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

    run = runMarvex({"edit", EDITOR_PLUGIN}, dir.path(), {"DISPLAY=:4242"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("X display"), std::string::npos) << run.err;

    run = runMarvex({"screenshot", EDITOR_PLUGIN}, dir.path());
    EXPECT_EQ(run.status, 2);
}

}  // namespace
