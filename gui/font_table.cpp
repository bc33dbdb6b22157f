/*
 * Maps the module's font ids to font files through fontconfig, and measures and draws text with
 * FreeType. On first need, resolveAll matches every kFontTable entry in one pass with a private
 * fontconfig configuration and caches the file and face index per id. FontEngine then opens
 * FreeType faces lazily, sharing one face among ids that resolve to the same file and index. Text
 * is single-byte: symbol-encoded fonts map bytes through a letter table, others as Windows-1252.
 * layoutText and renderText set the pixel size the same way and sum advances the same way.
 */
#include "font_table.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the other bytes equal their code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Symbol encoding's letters: A..Z and a..z.
constexpr char16_t kSymbolUpper[26] = {0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
                                       0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1,
                                       0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396};
constexpr char16_t kSymbolLower[26] = {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9,
                                       0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1,
                                       0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6};

// Letters come from the two tables and the listed bytes from the switch; any other byte is used as
// its own code point.
char32_t symbolCodePoint(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return kSymbolUpper[c - 'A'];
    if (c >= 'a' && c <= 'z') return kSymbolLower[c - 'a'];
    switch (c) {
        case 0x22: return 0x2200;  // for all
        case 0x24: return 0x2203;  // there exists
        case 0x27: return 0x220B;
        case 0x2A: return 0x2217;
        case 0x2D: return 0x2212;  // minus
        case 0x40: return 0x2245;
        case 0x5C: return 0x2234;
        case 0x5E: return 0x22A5;
        case 0x60: return 0x203E;
        case 0x7E: return 0x223C;
        case 0xA2: return 0x2032;
        case 0xA3: return 0x2264;
        case 0xA5: return 0x221E;
        case 0xAB: return 0x2194;
        case 0xAC: return 0x2190;
        case 0xAD: return 0x2191;
        case 0xAE: return 0x2192;
        case 0xAF: return 0x2193;
        case 0xB0: return 0x00B0;
        case 0xB1: return 0x00B1;
        case 0xB3: return 0x2265;
        case 0xB4: return 0x00D7;
        case 0xB8: return 0x00F7;
        case 0xB9: return 0x2260;
        case 0xBA: return 0x2261;
        case 0xBB: return 0x2248;
        case 0xD6: return 0x221A;
        default: return c;
    }
}

// Outside symbol fonts, bytes 0x80 to 0x9F go through the table and every other byte equals its
// Latin-1 code point, e.g. 0x41 stays 0x41.
char32_t codePoint(unsigned char c, bool symbol) {
    if (symbol) return symbolCodePoint(c);
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

struct ResolvedFont {
    bool resolved = false;
    std::string file;
    int index = 0;
};

// Per font id: resolved once per module, then kept.
ResolvedFont resolvedFonts[kFontCount];

bool familyIs(FcPattern* font, const char* family) {
    FcChar8* name = nullptr;
    return FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name &&
           FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0;
}

bool takeFile(FcPattern* font, ResolvedFont& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    int index = 0;
    // A missing FC_INDEX leaves index 0, the file's first face.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    out.file = reinterpret_cast<const char*>(file);
    out.index = index;
    return true;
}

// Matches a pattern; requireFamily/requireChars narrow what counts as found.
bool matchFont(FcConfig* config, FcPattern* pattern, const char* requireFamily, FcCharSet* requireChars,
               ResolvedFont& out) {
    // Substitution fills in the pattern's defaults before the match uses it.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (font) {
        FcCharSet* chars = nullptr;
        // FcFontMatch returns its closest font even of another family, so the family is checked to
        // let the caller move on to the next candidate.
        const bool familyOk = !requireFamily || familyIs(font, requireFamily);
        const bool charsOk = !requireChars || (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
                                               FcCharSetIsSubset(requireChars, chars));
        // A font that fails any check leaves out unchanged.
        found = familyOk && charsOk && takeFile(font, out);
        FcPatternDestroy(font);
    }
    return found;
}

// fontconfig keeps process-wide state (language and program names, caches) that
// only FcFini frees, and a plug-in must not call that under a host that may use
// fontconfig itself. So the library stays loaded for the life of the process:
// unloading our plug-in must not strand that state (or drop it mid-use).
void keepFontconfigLoaded() {
    // RTLD_NOLOAD succeeds only when the library is already loaded, and RTLD_NODELETE then keeps
    // it loaded; the static makes this run once.
    static const bool pinned = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    (void)pinned;
}

void resolveAll() {
    keepFontconfigLoaded();
    // A configuration of our own, so the host's fontconfig state is never touched.
    FcConfig* config = FcInitLoadConfigAndFonts();
    for (int id = 0; id < kFontCount; ++id) {
        ResolvedFont& font = resolvedFonts[id];
        // Marked resolved even without a configuration, so a failed setup is not retried and the
        // id keeps an empty file.
        font.resolved = true;
        if (!config) continue;
        const FontSpec& entry = kFontTable[id];
        // There are only two weights: 700 and above is bold, so 600 resolves as regular.
        const int weight = entry.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        if (entry.symbolEncoding) {
            // Symbol fonts are found by coverage of these characters, with no family required.
            FcCharSet* wanted = FcCharSetCreate();
            for (char32_t c : {0x03B1u, 0x03C9u, 0x03A9u, 0x0394u, 0x2200u, 0x2203u, 0x221Eu})
                FcCharSetAddChar(wanted, c);
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
            matchFont(config, pattern, nullptr, wanted, font);
            FcPatternDestroy(pattern);
            FcCharSetDestroy(wanted);
            continue;
        }
        // Named families must really match; the generic last one accepts whatever fontconfig
        // picks. The first font found ends the loop.
        for (const char* family : {"Liberation Sans", "DejaVu Sans", "sans-serif"}) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
            FcPatternAddInteger(pattern, FC_WEIGHT, weight);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            const bool generic = std::strcmp(family, "sans-serif") == 0;
            const bool found = matchFont(config, pattern, generic ? nullptr : family, nullptr, font);
            FcPatternDestroy(pattern);
            if (found) break;
        }
    }
    if (config) FcConfigDestroy(config);
}

const ResolvedFont& resolved(int fontId) {
    // resolveAll fills every id in one pass, so id 0's flag stands for all of them.
    if (!resolvedFonts[0].resolved) resolveAll();
    return resolvedFonts[validFontId(fontId)];
}

// The module's FreeType state: created on first text use, freed with the
// last editor window (or at unload).
class FontEngine {
public:
    ~FontEngine() { release(); }

    FT_Face face(int fontId) {
        const int id = validFontId(fontId);
        if (faces[id]) return faces[id];
        const ResolvedFont& font = resolved(id);
        // An id with no resolved file never initializes FreeType and yields no face.
        if (font.file.empty()) return nullptr;
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return nullptr;
        }
        // Ids resolving to the same file share one face.
        for (int other = 0; other < kFontCount; ++other) {
            if (faces[other] && resolved(other).file == font.file && resolved(other).index == font.index) {
                faces[id] = faces[other];
                return faces[id];
            }
        }
        FT_Face loaded = nullptr;
        if (FT_New_Face(library, font.file.c_str(), font.index, &loaded) != 0) return nullptr;
        faces[id] = loaded;
        return loaded;
    }

    void release() {
        for (int id = 0; id < kFontCount; ++id) {
            if (!faces[id]) continue;
            FT_Face f = faces[id];
            // Every id aliasing this face is cleared before FT_Done_Face, so a face shared by ids
            // 1 and 3 is freed once.
            for (int other = id; other < kFontCount; ++other)
                if (faces[other] == f) faces[other] = nullptr;
            FT_Done_Face(f);
        }
        // The library goes after its faces; the next face call creates it again.
        if (library) FT_Done_FreeType(library);
        library = nullptr;
    }

private:
    FT_Library library = nullptr;
    FT_Face faces[kFontCount] = {};
};

// Its destructor frees whatever remains when the module unloads.
FontEngine engine;

FT_Face sizedFace(int fontId, std::int32_t size) {
    // Sizes outside 1 to 1000 pixels fail as a missing font does.
    if (size <= 0 || size > 1000) return nullptr;
    FT_Face face = engine.face(fontId);
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return nullptr;
    return face;
}

}  // namespace

bool layoutText(int fontId, std::int32_t size, const char* text, TextLayout& out) {
    // Cleared first, so a failure reports zero width and height.
    out = {};
    FT_Face face = sizedFace(fontId, size);
    if (!face || !text) return false;
    const bool symbol = kFontTable[validFontId(fontId)].symbolEncoding;
    // Metrics are 26.6 fixed point and >> 6 drops the fraction, so an ascender of 896 gives 14 px.
    // The descender is negative, hence the negation.
    out.ascent = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
    out.height = out.ascent + static_cast<std::int32_t>((-face->size->metrics.descender) >> 6);
    for (const char* p = text; *p; ++p) {
        // A character that fails to load adds no width, just as renderText skips it.
        if (FT_Load_Char(face, codePoint(static_cast<unsigned char>(*p), symbol), FT_LOAD_DEFAULT) != 0) continue;
        out.width += static_cast<std::int32_t>(face->glyph->advance.x >> 6);
    }
    return true;
}

void renderText(PixelSurface& surface, int fontId, std::int32_t size, const char* text, std::int32_t x,
                std::int32_t top, std::uint32_t color, PixelRect clip) {
    FT_Face face = sizedFace(fontId, size);
    if (!face || !text) return;
    const bool symbol = kFontTable[validFontId(fontId)].symbolEncoding;
    // top is the line's top; glyphs sit on a baseline one ascent below it.
    const std::int32_t baseline = top + static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
    std::int32_t pen = x;
    for (const char* p = text; *p; ++p) {
        if (FT_Load_Char(face, codePoint(static_cast<unsigned char>(*p), symbol),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        // Only 8-bit gray bitmaps are blended, placed bitmap_left right of the pen and bitmap_top
        // above the baseline. Other glyphs still advance the pen.
        if (g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && g->bitmap.buffer)
            surface.blendCoverage(pen + g->bitmap_left, baseline - g->bitmap_top, g->bitmap.buffer,
                                  static_cast<std::int32_t>(g->bitmap.width), static_cast<std::int32_t>(g->bitmap.rows),
                                  g->bitmap.pitch, color, clip);
        pen += static_cast<std::int32_t>(g->advance.x >> 6);
    }
}

// Called when the last editor window is destroyed; faces reopen on the next text use.
void releaseFontEngine() { engine.release(); }

// An unresolved id gives an empty string. Entries are not rewritten after resolution, so the
// pointer stays usable.
const char* fontFileFor(int fontId) { return resolved(fontId).file.c_str(); }
