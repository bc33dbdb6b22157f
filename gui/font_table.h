// The eight fonts editors draw text with, and the text renderer behind
// Canvas::drawText. "Arial" is the installed metric-compatible sans (Liberation
// Sans, else DejaVu Sans, else any sans); "Symbol" is any face that has the
// Greek and mathematical glyphs the Symbol encoding maps to. Sizes are pixel
// heights of the em square. With no usable font the renderer draws nothing.
#pragma once

#include <cstdint>

#include "pixel_surface.h"

struct FontSpec {
    const char* face;
    std::int32_t defaultSize;
    std::int32_t weight;  // 400 regular, 700 bold
    bool symbolEncoding;  // bytes follow the Symbol encoding rather than Windows-1252
};

inline constexpr int kFontCount = 8;
inline constexpr FontSpec kFontTable[kFontCount] = {
    {"Arial", 12, 700, false}, {"Arial", 18, 400, false}, {"Arial", 14, 400, false}, {"Arial", 12, 400, false},
    {"Arial", 11, 400, false}, {"Arial", 10, 400, false}, {"Arial", 9, 400, false},  {"Symbol", 13, 400, true},
};

// Font ids outside the table count as 0.
constexpr int validFontId(int fontId) { return fontId >= 0 && fontId < kFontCount ? fontId : 0; }

struct TextLayout {
    std::int32_t width = 0;   // sum of the glyph advances
    std::int32_t ascent = 0;  // baseline below the line's top
    std::int32_t height = 0;  // ascent + descent
};

// Measures text in font fontId at size pixels; false when no font is available.
bool layoutText(int fontId, std::int32_t size, const char* text, TextLayout& out);
// Draws anti-aliased text with its line's top-left at (x, top), clipped to clip.
void renderText(PixelSurface& surface, int fontId, std::int32_t size, const char* text, std::int32_t x,
                std::int32_t top, std::uint32_t color, PixelRect clip);
// Frees the font engine's state (faces, library); the next text use reloads it.
// The resolved font file names are kept for the module's lifetime.
void releaseFontEngine();
// The file a font id resolved to ("" when none); for diagnostics and tests.
const char* fontFileFor(int fontId);
