// The font table through GDI: each (font id, size) becomes a GDI font made
// from the table, text is measured on a memory device context and drawn with
// DrawTextA into a DIB section holding the surface's pixels under the text,
// then copied back. The bytes are the system's ANSI code page (the Symbol
// font's own encoding for font 7).
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "font_table.h"

namespace {

struct CachedFont {
    int fontId = 0;
    std::int32_t size = 0;
    HFONT font = nullptr;
};

constexpr int kMaxCachedFonts = 32;

// The module's GDI text state: created on first text use, freed with the last
// editor window (or at unload).
class FontEngine {
public:
    ~FontEngine() { release(); }

    HDC context() {
        if (!dc) dc = CreateCompatibleDC(nullptr);
        return dc;
    }

    HFONT font(int fontId, std::int32_t size) {
        const int id = validFontId(fontId);
        for (int i = 0; i < count; ++i)
            if (fonts[i].fontId == id && fonts[i].size == size) return fonts[i].font;
        const FontSpec& spec = kFontTable[id];
        LOGFONTA description{};
        description.lfHeight = -size;
        description.lfWeight = spec.weight;
        // Font 7 is the Symbol face: asked for in its own character set, so
        // its letters come out as the Greek the editors mean.
        description.lfCharSet = spec.symbolEncoding ? SYMBOL_CHARSET : ANSI_CHARSET;
        description.lfOutPrecision = OUT_STRING_PRECIS;
        description.lfClipPrecision = CLIP_STROKE_PRECIS;
        description.lfQuality = DEFAULT_QUALITY;
        description.lfPitchAndFamily = spec.symbolEncoding ? (DEFAULT_PITCH | FF_DECORATIVE)
                                                           : (VARIABLE_PITCH | FF_SWISS);
        std::strncpy(description.lfFaceName, spec.face, LF_FACESIZE - 1);
        HFONT made = CreateFontIndirectA(&description);
        if (!made) return nullptr;
        // Rarely more than a handful are in use: when full, start over.
        if (count == kMaxCachedFonts) clearFonts();
        fonts[count++] = {id, size, made};
        return made;
    }

    void release() {
        clearFonts();
        if (dc) DeleteDC(dc);
        dc = nullptr;
    }

private:
    // None of them is selected into a device context between calls.
    void clearFonts() {
        for (int i = 0; i < count; ++i) DeleteObject(fonts[i].font);
        count = 0;
    }

    HDC dc = nullptr;
    CachedFont fonts[kMaxCachedFonts];
    int count = 0;
};

FontEngine engine;

bool usableSize(std::int32_t size) { return size > 0 && size <= 1000; }

}  // namespace

bool layoutText(int fontId, std::int32_t size, const char* text, TextLayout& out) {
    out = {};
    if (!text || !usableSize(size)) return false;
    HDC dc = engine.context();
    HFONT font = dc ? engine.font(fontId, size) : nullptr;
    if (!font) return false;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    SIZE extent{};
    const bool ok = GetTextMetricsA(dc, &metrics) &&
                    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
    SelectObject(dc, previous);
    if (!ok) return false;
    out.width = extent.cx;
    out.ascent = metrics.tmAscent;
    out.height = metrics.tmHeight;
    return true;
}

void renderText(PixelSurface& surface, int fontId, std::int32_t size, const char* text, std::int32_t x,
                std::int32_t top, std::uint32_t color, PixelRect clip) {
    if (!text || !*text || !usableSize(size) || surface.empty()) return;
    const PixelRect area{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, surface.width()),
                         std::min(clip.bottom, surface.height())};
    if (area.right <= area.left || area.bottom <= area.top) return;
    HDC dc = engine.context();
    HFONT font = dc ? engine.font(fontId, size) : nullptr;
    if (!font) return;

    const std::int32_t w = area.width(), h = area.height();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return;
    }
    // The DIB's pixels have the surface's 0x00RRGGBB layout.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * w, surface.row(area.top + y) + area.left,
                    static_cast<std::size_t>(w) * 4);

    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    RECT box{x - area.left, top - area.top, x - area.left + 0x7FFF, top - area.top + 0x7FFF};
    DrawTextA(dc, text, -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    GdiFlush();
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);

    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* row = surface.row(area.top + y) + area.left;
        const std::uint32_t* drawn = pixels + static_cast<std::ptrdiff_t>(y) * w;
        for (std::int32_t i = 0; i < w; ++i) row[i] = drawn[i] & 0x00FFFFFFu;
    }
    surface.addDamage(area);
    DeleteObject(bitmap);
}

void releaseFontEngine() { engine.release(); }

const char* fontFileFor(int fontId) { return kFontTable[validFontId(fontId)].face; }
