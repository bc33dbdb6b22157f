// Shared helpers of the toolkit tests: their view of the recording host's
// calls, surfaces to draw on, and synthetic pointer input.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "editor_window.h"
#include "pixel_surface.h"
#include "recording_host.h"

// The toolkit tests see every host call but the version request, from a
// position in the log on (a copy: clearHostCalls() forgets the calls).
inline const std::vector<HostCall> hostCalls(std::size_t from = 0) {
    return hostCallsWithout({audioMasterVersion}, from);
}

inline std::vector<VstInt32> hostOpcodes() {
    std::vector<VstInt32> out;
    for (const HostCall& c : hostCalls()) out.push_back(c.opcode);
    return out;
}

inline int countOpcode(VstInt32 opcode) {
    int n = 0;
    for (const HostCall& c : hostCalls()) n += c.opcode == opcode;
    return n;
}

// A surface and a canvas on it, with no window.
struct Drawing {
    PixelSurface surface;
    Canvas canvas;
    Drawing(int w, int h, std::uint32_t fill = 0x123456) : surface(w, h, fill), canvas(nullptr, &surface, 0) {}
};

// Pixels of the surface whose value is color, as (x, y) pairs.
inline std::vector<PixelPoint> pixelsOf(const PixelSurface& s, std::uint32_t color) {
    std::vector<PixelPoint> out;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) == color) out.push_back({x, y});
    return out;
}

inline bool sameSurface(const PixelSurface& a, const PixelSurface& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// A click (press, optional moves, release) fed to a window as its X events would be.
inline void press(EditorWindow& w, PixelPoint p, MouseButtons held = kMouseLeft) { w.pointerDown(p, held); }
inline void move(EditorWindow& w, PixelPoint p, MouseButtons held = kMouseLeft) { w.pointerMoved(p, held); }
inline void release(EditorWindow& w, PixelPoint p, MouseButtons after = 0) { w.pointerUp(p, after); }
