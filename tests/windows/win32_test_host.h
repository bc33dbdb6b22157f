// What the Win32 backend tests play host with: a top-level host window at a
// known place on the screen, the message loop, and the pixels a window shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace wintest {

// A visible top-level window whose client area starts at (x, y) on the screen.
class HostWindow {
public:
    HostWindow(int x, int y, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd; }
    void* parent() const { return hwnd; }
    // The host destroyed its window (the editor's goes with it).
    void destroy();

private:
    HWND hwnd = nullptr;
};

// Dispatches every message waiting for this thread.
void pumpMessages();
// Pumps messages for about milliseconds.
void pumpFor(int milliseconds);

// A window's client area as 0x00RRGGBB pixels, rows top to bottom, through
// WM_PRINTCLIENT (PrintWindow), which needs no screen.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
Picture capture(HWND window);

// The child window of parent made by the editor (the first child).
HWND editorChildOf(HWND parent);

}  // namespace wintest
