/*
 * Writes RGBA pixels as a PNG file: with libpng's simplified API when MARVEX_HAVE_LIBPNG is
 * defined, otherwise with encodePng. Both paths encode the whole picture in memory before handing
 * the bytes to writeWholeFile, so nothing is written when encoding fails, and a failure becomes
 * CommandError naming the path.
 */
#include "png_file.h"

#include "cli_errors.h"
#include "output_file.h"

#ifdef MARVEX_HAVE_LIBPNG
#include <png.h>

void writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  bool replace) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Encode in memory first: the first call measures, the second writes.
    png_alloc_size_t bytes = 0;
    // With a null buffer libpng stores the needed size in `bytes`; row stride 0 lets it derive the
    // stride from width and format.
    bool ok = png_image_write_to_memory(&image, nullptr, &bytes, 0, rgba.data(), 0, nullptr) != 0;
    std::vector<unsigned char> encoded(ok ? bytes : 0);
    if (ok) ok = png_image_write_to_memory(&image, encoded.data(), &bytes, 0, rgba.data(), 0, nullptr) != 0;
    // The message is copied before png_image_free releases the image's state, and the free comes
    // before any throw.
    const std::string why = image.message;
    png_image_free(&image);
    if (!ok) throw CommandError("cannot encode " + path + " as PNG: " + why);
    // Trimmed to the byte count the second call actually wrote.
    encoded.resize(bytes);
    writeWholeFile(path, encoded, replace);
}

#else
#include "png_encoder.h"

// Without libpng (Windows): our own encoder.
void writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  bool replace) {
    const std::vector<unsigned char> encoded = encodePng(width, height, rgba);
    // encodePng reports every failure as an empty vector, so there is no reason to pass on.
    if (encoded.empty()) throw CommandError("cannot encode " + path + " as PNG");
    writeWholeFile(path, encoded, replace);
}
#endif
