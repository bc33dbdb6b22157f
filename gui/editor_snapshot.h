// Headless pictures of an editor: what the screenshot command and the tests
// use. Rendering needs no X server: an editor opened with no parent window
// draws into its backing surface only.
#pragma once

#include <cstdint>
#include <vector>

class EffectBase;
class GuiEditor;
class PixelSurface;

struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel: red, green, blue, alpha (255)
};

// The surface's pixels as RGBA.
RgbaImage rgbaFromSurface(const PixelSurface& surface);
// A full paint of the editor's open window, copied out. False when the
// editor has no window.
bool renderEditor(GuiEditor& editor, RgbaImage& out);
// Writes the image as an 8-bit RGBA PNG file; false on any failure (Linux only).
bool writePng(const char* path, const RgbaImage& image);
// Opens the editor without a parent window unless it is open, runs one idle,
// renders, and closes what it opened.
bool captureEditor(GuiEditor& editor, RgbaImage& out);
// The effect's editor as a PNG: opens it without a parent window through the
// effect's dispatcher (unless it is open already), runs one idle, renders,
// writes the file and closes what it opened. False when the effect has no
// toolkit editor or anything fails (Linux only).
bool screenshotEditor(EffectBase& effect, const char* path);
