// A host asks a plug-in's editor for its picture through the vendor-specific
// request, with no display and only the exported entry.
#include <gtest/gtest.h>

#include <vector>

#include "editor_snapshot_request.h"
#include "plugin_host.h"

namespace {

TEST(SnapshotRequest, TheEditorDrawsItselfIntoTheHostsBuffer) {
    std::string error;
    auto library = PluginLibrary::open(TEST_PLUGIN_PATH, error);
    ASSERT_TRUE(library) << error;
    auto plugin = PluginInstance::create(*library, error);
    ASSERT_TRUE(plugin) << error;

    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0);

    EditorSnapshotRequest wrongSize{width - 1, height, pixels.data()};
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, kEditorSnapshotRequest, 0, &wrongSize), 0);
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, kEditorSnapshotRequest, 0, nullptr), 0);

    EditorSnapshotRequest request{width, height, pixels.data()};
    ASSERT_EQ(plugin->dispatch(effVendorSpecific, kEditorSnapshotRequest, 0, &request), 1);
    int opaque = 0, coloured = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        opaque += pixels[i + 3] == 255;
        coloured += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
    }
    EXPECT_EQ(opaque, width * height);
    EXPECT_GT(coloured, width * height / 2);

    // The editor was opened only for the picture: a second request works the same.
    std::vector<std::uint8_t> again(pixels.size(), 0);
    request.rgba = again.data();
    ASSERT_EQ(plugin->dispatch(effVendorSpecific, kEditorSnapshotRequest, 0, &request), 1);
    EXPECT_EQ(again, pixels);
}

}  // namespace
