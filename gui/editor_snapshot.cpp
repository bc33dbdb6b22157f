/*
 * Produces RGBA pictures of an editor without a screen. captureEditor opens the view with no
 * parent when none is open, lets it paint and idle, then renderEditor draws the whole window into
 * its backing surface. rgbaFromSurface converts that surface to RGBA, and GuiEditor::snapshot
 * copies the result into the caller's buffer.
 */
#include "editor_snapshot.h"

#include <algorithm>

#include "editor_window.h"
#include "editor_snapshot_request.h"
#include "effect_base.h"
#include "gui_editor.h"
#include "pixel_surface.h"

RgbaImage rgbaFromSurface(const PixelSurface& surface) {
    RgbaImage image;
    image.width = surface.width();
    image.height = surface.height();
    // Four bytes per pixel; the size_t casts keep width × height × 4 from overflowing int32. Bits
    // 16–23, 8–15 and 0–7 of each source pixel become red, green and blue, and alpha is always
    // 255.
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    std::uint8_t* out = image.pixels.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint32_t* row = surface.row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            *out++ = static_cast<std::uint8_t>(row[x] >> 16);
            *out++ = static_cast<std::uint8_t>(row[x] >> 8);
            *out++ = static_cast<std::uint8_t>(row[x]);
            *out++ = 255;
        }
    }
    return image;
}

bool renderEditor(GuiEditor& editor, RgbaImage& out) {
    EditorWindow* window = editor.getWindow();
    if (!window) return false;
    window->paint();
    out = rgbaFromSurface(*window->backingSurface());
    return out.width > 0 && out.height > 0;
}

bool captureEditor(GuiEditor& editor, RgbaImage& out) {
    // Only a view opened here is closed again, so a window the host already shows stays open.
    const bool opened = editor.getWindow() == nullptr;
    if (opened) {
        editor.openView(nullptr);
        // The first paint, then one idle: meters settle on their readings
        // rather than showing their first fall from full scale.
        if (editor.getWindow()) editor.getWindow()->paint();
    }
    editor.onIdle();
    const bool ok = renderEditor(editor, out);
    if (opened) editor.closeView();
    return ok;
}

bool GuiEditor::snapshot(EditorSnapshotRequest& request) {
    RgbaImage image;
    if (!request.rgba || !captureEditor(*this, image)) return false;
    // The copy writes exactly width × height × 4 bytes, so a differently sized render is refused
    // rather than copied.
    if (image.width != request.width || image.height != request.height) return false;
    std::copy(image.pixels.begin(), image.pixels.end(), request.rgba);
    return true;
}
