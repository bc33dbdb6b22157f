/*
 * Queries a loaded plug-in's editor. It checks the editor flag, reads the size the plug-in reports
 * through effEditGetRect and rejects sizes out of range, then asks the plug-in to draw itself into
 * an RGBA buffer of a given size through a vendor-specific dispatch.
 */
#include "editor_view.h"

#include "cli_errors.h"
#include "editor_snapshot_request.h"

namespace {
constexpr int kMaxEditorSide = 8192;
}

void requireEditor(const PluginInstance& plugin, const std::string& name) {
    if (!(plugin.effect()->flags & effFlagsHasEditor)) throw CommandError(name + " has no editor");
}

std::optional<EditorSize> reportedEditorSize(const PluginInstance& plugin, const std::string& name) {
    ERect* rect = nullptr;
    // A zero reply or a null rect both mean the plug-in gave no size. The rect belongs to the
    // plug-in and is only read here, never freed.
    if (plugin.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect) return std::nullopt;
    const EditorSize size{rect->right - rect->left, rect->bottom - rect->top};
    // An all-zero rect counts as no answer, not as an error. For example, 0 x 0 returns nothing,
    // while 0 x 300 throws below.
    if (size.width == 0 && size.height == 0) return std::nullopt;
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxEditorSide || size.height > kMaxEditorSide)
        throw CommandError(name + " reports an editor size of " + std::to_string(size.width) + " x " +
                           std::to_string(size.height));
    return size;
}

std::string headlessRefusal(const std::string& name) {
    return name + ": only Marvex plug-ins can be drawn without a display; use marvex edit";
}

std::vector<std::uint8_t> editorPicture(const PluginInstance& plugin, const std::string& name, EditorSize size) {
    // Four bytes per pixel. Both sides are widened before multiplying, so even 8192 x 8192 x 4
    // (268,435,456 bytes) is computed in size_t.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    EditorSnapshotRequest request{size.width, size.height, rgba.data()};
    // A zero reply means the plug-in did not take the request, and the buffer is not returned.
    if (plugin.dispatch(effVendorSpecific, kEditorSnapshotRequest, 0, &request) == 0)
        throw CommandError(headlessRefusal(name));
    return rgba;
}
