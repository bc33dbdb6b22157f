#include "png_file.h"

#include <png.h>

#include "cli_errors.h"

void writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    const std::string why = image.message;
    png_image_free(&image);
    if (!ok) throw CommandError("cannot write " + path + ": " + why);
}
