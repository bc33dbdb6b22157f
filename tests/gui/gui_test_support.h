// Shared helpers of the toolkit tests: a host that records its callbacks,
// surfaces to draw on, and synthetic pointer input.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "editor_window.h"
#include "pixel_surface.h"
#include "vst_abi.h"

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

// Every host callback, in order (version requests answered 2400).
inline std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

inline VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterVersion) return 2400;
    hostCalls().push_back({opcode, index, opt});
    return 0;
}

// A host that answers one callback by closing the editor or the whole effect,
// as hosts do when the user closes the plug-in's window while they handle
// their own events.
struct HostCloser {
    VstInt32 trigger = -1;            // the callback answered by closing
    VstInt32 request = effEditClose;  // or effClose
    AEffect* target = nullptr;
    bool closed = false;
    std::size_t callsAtClose = 0;     // host calls recorded when the close returned
    bool effectGone() const { return closed && request == effClose; }
};

inline HostCloser& hostCloser() {
    static HostCloser closer;
    return closer;
}

inline VstIntPtr VSTCALLBACK closingHost(AEffect* a, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt) {
    const VstIntPtr answer = recordingHost(a, opcode, index, value, ptr, opt);
    HostCloser& c = hostCloser();
    if (opcode == c.trigger && !c.closed && c.target) {
        c.closed = true;
        c.target->dispatcher(c.target, c.request, 0, 0, nullptr, 0.0f);
        c.callsAtClose = hostCalls().size();
    }
    return answer;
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
