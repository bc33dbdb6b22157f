#include "editor_snapshot.h"

#include <png.h>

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

bool writePng(const char* path, const RgbaImage& image) {
    if (!path || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&png, path, 0, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool captureEditor(GuiEditor& editor, RgbaImage& out) {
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

bool screenshotEditor(EffectBase& effect, const char* path) {
    auto* editor = dynamic_cast<GuiEditor*>(effect.editorObject());
    RgbaImage image;
    return editor && captureEditor(*editor, image) && writePng(path, image);
}

bool GuiEditor::snapshot(EditorSnapshotRequest& request) {
    RgbaImage image;
    if (!request.rgba || !captureEditor(*this, image)) return false;
    if (image.width != request.width || image.height != request.height) return false;
    std::copy(image.pixels.begin(), image.pixels.end(), request.rgba);
    return true;
}
