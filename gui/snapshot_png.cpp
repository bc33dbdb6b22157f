// PNG files of editor pictures (libpng): for the screenshot command and the
// tests on Linux. The Windows build draws the same pictures without it.
#include <png.h>

#include "editor_snapshot.h"
#include "effect_base.h"
#include "gui_editor.h"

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

bool screenshotEditor(EffectBase& effect, const char* path) {
    auto* editor = dynamic_cast<GuiEditor*>(effect.editorObject());
    RgbaImage image;
    return editor && captureEditor(*editor, image) && writePng(path, image);
}
