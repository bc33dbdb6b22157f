// Where a control sits on its skin and which bitmaps it draws. Each plug-in's
// <name>_skin.h holds these for its editor; tools/skins/draw_skins.py writes
// that file from tools/skins/layouts.py, the one place the skin is described
// (the artwork is drawn around the same rectangles).
#pragma once

#include <cstdint>

#include "controls.h"
#include "geometry.h"

// A skin's background bitmap: its size is the editor's.
struct SkinFrame {
    std::int32_t background = 128;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A switch: a picture of its two states stacked, off above on.
struct ToggleGeometry {
    PixelRect rect;
    std::int32_t bitmap;
};

struct FaderGeometry {
    bool vertical;
    PixelRect rect;             // the track's size at its place
    std::int32_t track;
    std::int32_t handle;
    std::int32_t minPos;        // first and last handle position along the fader's axis
    std::int32_t maxPos;
    std::int32_t style;         // where the value 0 lies (FaderOrigin...)
    PixelPoint handleOffset;
};

struct DisplayGeometry {
    PixelRect rect;
    std::int32_t style;
};

struct MeterGeometry {
    PixelRect rect;             // the unlit picture's size at its place
    std::int32_t lit;
    std::int32_t unlit;
    std::int32_t ledCount;
    std::int32_t style;
};
