// The plug-in DLLs as a Windows host loads them: LoadLibrary, editors of two
// plug-ins open at once, each in a window class of its own module.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "win32_test_host.h"

namespace {

// Splits the PLUGIN_PATHS list at commas; two adjacent commas would yield an empty path.
std::vector<std::string> pluginPaths() {
    std::vector<std::string> paths;
    std::stringstream list(PLUGIN_PATHS);
    for (std::string path; std::getline(list, path, ',');) paths.push_back(path);
    return paths;
}

// The zeroed 64-byte buffer gives an empty name if GetClassNameA fails and cuts longer names
// short.
std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Counts unique pixel values; capture has already cleared the top byte, so only RGB counts.
int distinctColours(const wintest::Picture& picture) {
    std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    return static_cast<int>(colours.size());
}

}  // namespace

TEST(Win32Plugins, EveryPluginOpensItsEditorBesideAnotherPlugins) {
    const std::vector<std::string> paths = pluginPaths();
    ASSERT_EQ(paths.size(), 5u);
    std::string error;
    // The reverb stays open while each other plug-in opens and closes its editor.
    auto first = PluginLibrary::open(paths[1], error);
    ASSERT_NE(first, nullptr) << error;
    auto firstInstance = PluginInstance::create(*first, error);
    ASSERT_NE(firstInstance, nullptr) << error;
    wintest::HostWindow firstHost(20, 20, 700, 500);
    ASSERT_EQ(firstInstance->dispatch(effEditOpen, 0, 0, firstHost.parent()), 1);
    const HWND firstEditor = wintest::editorChildOf(firstHost.handle());
    ASSERT_NE(firstEditor, nullptr);

    // Index 1 is the editor kept open, so it is skipped.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i == 1) continue;
        SCOPED_TRACE(paths[i]);
        auto library = PluginLibrary::open(paths[i], error);
        ASSERT_NE(library, nullptr) << error;
        {
            auto instance = PluginInstance::create(*library, error);
            ASSERT_NE(instance, nullptr) << error;
            ERect* rect = nullptr;
            ASSERT_EQ(instance->dispatch(effEditGetRect, 0, 0, &rect), 1);
            ASSERT_NE(rect, nullptr);
            wintest::HostWindow host(740, 20, 700, 500);
            instance->dispatch(effEditOpen, 0, 0, host.parent());
            const HWND editor = wintest::editorChildOf(host.handle());
            ASSERT_NE(editor, nullptr);
            // Each module must use its own window class, and every class name must start with
            // Plugin (rfind at 0 tests the prefix).
            EXPECT_NE(classOf(editor), classOf(firstEditor));
            EXPECT_EQ(classOf(editor).rfind("Plugin", 0), 0u);
            wintest::pumpFor(30);
            // Idles both editors so each paints while the other is open.
            for (int n = 0; n < 3; ++n) {
                instance->dispatch(effEditIdle);
                firstInstance->dispatch(effEditIdle);
            }
            const wintest::Picture picture = wintest::capture(editor);
            EXPECT_EQ(picture.width, rect->right - rect->left);
            EXPECT_EQ(picture.height, rect->bottom - rect->top);
            // More than 20 colours shows the editor painted itself rather than leaving a flat
            // fill.
            EXPECT_GT(distinctColours(picture), 20);
            instance->dispatch(effEditClose);
            EXPECT_EQ(wintest::editorChildOf(host.handle()), nullptr);
        }
    }
    // The first editor must still paint after the other libraries were opened and closed beside
    // it.
    EXPECT_GT(distinctColours(wintest::capture(firstEditor)), 20);
    firstInstance->dispatch(effEditClose);
    EXPECT_FALSE(IsWindow(firstEditor));
}
