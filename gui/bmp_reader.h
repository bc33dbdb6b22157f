// Decodes the skins' BMP files (uncompressed, 1, 4, 8, 24 or 32 bits per
// pixel; the skins are 8-bit indexed) into a 32-bit surface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel_surface.h"

// False, with out left empty, for anything malformed, truncated or
// unsupported; never reads outside data.
bool decodeBmp(const std::uint8_t* data, std::size_t size, PixelSurface& out);

// The size decodeBmp would give, from the header alone (the same checks,
// nothing decoded); false where decodeBmp would fail on the header.
bool readBmpSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height);
