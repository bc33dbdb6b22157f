/*
 * Helpers for the Windows tests, built on a host window class registered once whose procedure is
 * DefWindowProcA. HostWindow creates a visible popup of that class to act as a plug-in editor's
 * parent, and destroys it on destruction. pumpMessages and pumpFor drain the thread's message
 * queue. capture asks a window to paint its client area into a memory bitmap and copies the pixels
 * out, and editorChildOf finds the editor as the host's first child.
 */
#include "win32_test_host.h"

namespace wintest {

namespace {
const char* hostClass() {
    // The lambda runs once per process; if registration fails the class name is null, so
    // CreateWindowExA fails and hwnd stays null.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "MarvexTestHost";
        return RegisterClassA(&wc) != 0;
    }();
    return registered ? "MarvexTestHost" : nullptr;
}
}  // namespace

HostWindow::HostWindow(int x, int y, int width, int height) {
    hwnd = CreateWindowExA(0, hostClass(), "Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Brought to the foreground so input sent with SendInput reaches it; the pump then handles the
    // creation messages.
    if (hwnd) SetForegroundWindow(hwnd);
    pumpMessages();
}

HostWindow::~HostWindow() { destroy(); }

void HostWindow::destroy() {
    if (hwnd) DestroyWindow(hwnd);
    // Clearing hwnd makes destroy idempotent: the destructor after an explicit destroy skips
    // DestroyWindow.
    hwnd = nullptr;
    pumpMessages();
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void pumpFor(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        pumpMessages();
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

Picture capture(HWND window) {
    Picture picture;
    RECT r{};
    if (!window || !GetClientRect(window, &r)) return picture;
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the DIB top-down, so pixels[0] is the top-left pixel.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc && bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // The window has painted into the memory DC through WM_PRINTCLIENT; GdiFlush makes that
        // drawing reach bits before they are read.
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        picture.pixels.assign(p, p + picture.width * picture.height);
        // The top byte is cleared so comparisons and colour counts see only RGB.
        for (std::uint32_t& px : picture.pixels) px &= 0x00FFFFFFu;
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return picture;
}

HWND editorChildOf(HWND parent) { return parent ? GetWindow(parent, GW_CHILD) : nullptr; }

}  // namespace wintest
