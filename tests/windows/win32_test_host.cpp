#include "win32_test_host.h"

#include <cstdio>

namespace wintest {

namespace {
const char* hostClass() {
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
    if (hwnd) SetForegroundWindow(hwnd);
    pumpMessages();
}

HostWindow::~HostWindow() { destroy(); }

void HostWindow::destroy() {
    if (hwnd) DestroyWindow(hwnd);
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
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        picture.pixels.assign(p, p + picture.width * picture.height);
        for (std::uint32_t& px : picture.pixels) px &= 0x00FFFFFFu;
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return picture;
}

bool writeBmp(const char* path, const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    const int rowBytes = (picture.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes * picture.height);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1;
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
    for (int y = picture.height - 1; ok && y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.at(x, y);
            row[static_cast<std::size_t>(x * 3)] = static_cast<unsigned char>(p);
            row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<unsigned char>(p >> 8);
            row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<unsigned char>(p >> 16);
        }
        ok = std::fwrite(row.data(), row.size(), 1, out) == 1;
    }
    return std::fclose(out) == 0 && ok;
}

HWND editorChildOf(HWND parent) { return parent ? GetWindow(parent, GW_CHILD) : nullptr; }

}  // namespace wintest
