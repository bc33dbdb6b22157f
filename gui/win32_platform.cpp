#include "win32_platform.h"

#include <windows.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "editor_window.h"
#include "win32_drop_target.h"

// This module's own base address: window classes belong to the module that
// registers them, so each plug-in DLL has its own.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace win32 {

class WindowSurface {
public:
    EditorWindow* owner = nullptr;
    HWND hwnd = nullptr;
    std::uint64_t serial = 0;  // tells this window from a later one at the same address
    bool alive = false;        // false once the window was destroyed (e.g. with its parent)
    int width = 0;
    int height = 0;
    PixelSurface* backing = nullptr;
    HDC memoryDC = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    bool attached = false;  // backing draws into the DIB section
    HDC paintDC = nullptr;  // set while WM_PAINT draws
    IDropTarget* dropTarget = nullptr;
};

namespace {

HINSTANCE moduleHandle() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

struct Module {
    std::vector<WindowSurface*> windows;
    std::uint64_t nextSerial = 1;
    char className[40] = {};
    bool classRegistered = false;
};
Module module;

WindowSurface* findLive(std::uint64_t serial) {
    for (WindowSurface* w : module.windows)
        if (w->serial == serial) return w->alive ? w : nullptr;
    return nullptr;
}

WindowSurface* surfaceOf(HWND hwnd) {
    auto* w = reinterpret_cast<WindowSurface*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    return w && std::find(module.windows.begin(), module.windows.end(), w) != module.windows.end() ? w : nullptr;
}

bool keyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// The buttons as the user sees them: GetAsyncKeyState reports the physical
// ones, so with the buttons swapped (left-handed mouse) left and right trade.
MouseButtons polledButtons() {
    MouseButtons b = 0;
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    if (keyDown(swapped ? VK_RBUTTON : VK_LBUTTON)) b |= kMouseLeft;
    if (keyDown(VK_MBUTTON)) b |= kMouseMiddle;
    if (keyDown(swapped ? VK_LBUTTON : VK_RBUTTON)) b |= kMouseRight;
    if (keyDown(VK_SHIFT)) b |= kMouseShift;
    if (keyDown(VK_CONTROL)) b |= kMouseControl;
    if (keyDown(VK_MENU)) b |= kMouseAlt;
    return b;
}

// The buttons of a button message (already logical), plus alt.
MouseButtons messageButtons(WPARAM keys) {
    MouseButtons b = 0;
    if (keys & MK_LBUTTON) b |= kMouseLeft;
    if (keys & MK_MBUTTON) b |= kMouseMiddle;
    if (keys & MK_RBUTTON) b |= kMouseRight;
    if (keys & MK_SHIFT) b |= kMouseShift;
    if (keys & MK_CONTROL) b |= kMouseControl;
    if (GetKeyState(VK_MENU) & 0x8000) b |= kMouseAlt;
    return b;
}

void paint(WindowSurface& w, HWND hwnd) {
    // Only a window with something to update paints; the rest is validation.
    if (!GetUpdateRect(hwnd, nullptr, FALSE)) return;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    w.paintDC = dc;
    w.owner->paint();
    w.paintDC = nullptr;
    EndPaint(hwnd, &ps);
}

// A button press: the widget under the pointer handles it; a fader that took
// the gesture then follows the pointer here, inside the button message, until
// the button is released. Each step polls the pointer and the buttons and runs
// the fader's own drag step (with its throttled idle, which lets paint
// messages through). The editor may be closed from inside any host callback a
// step makes, so the window is looked up again before every step.
void buttonDown(WindowSurface& w, WPARAM keys, LPARAM position) {
    const std::uint64_t serial = w.serial;
    // The message time pairs two presses into a double-click.
    w.owner->pointerDown({GET_X_LPARAM(position), GET_Y_LPARAM(position)}, messageButtons(keys),
                         static_cast<std::uint32_t>(GetMessageTime()));
    for (WindowSurface* live = findLive(serial); live && live->owner->trackingWidget(); live = findLive(serial)) {
        PixelPoint where{};
        MouseButtons buttons = 0;
        if (!queryPointer(live, where, buttons)) buttons = 0;
        const bool paced = live->owner->getEditor() != nullptr;
        live->owner->pointerMoved(where, buttons);
        // Without an editor nothing throttles the loop.
        if (!paced) Sleep(10);
    }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSurface* w = surfaceOf(hwnd);
    if (!w) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            // Destroyed from outside (the host closed its window first).
            if (w->dropTarget) {
                revokeDropTarget(w->dropTarget, hwnd);
                w->dropTarget = nullptr;
            }
            w->alive = false;
            w->owner->nativeWindowDestroyed();
            break;
        case WM_PAINT:
            paint(*w, hwnd);
            return 0;
        case WM_PRINTCLIENT: {
            // PrintWindow and friends: the whole picture into their device context.
            if (w->owner->isFirstPaintPending()) w->owner->paint();
            GdiFlush();
            BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, w->width, w->height, w->memoryDC, 0, 0, SRCCOPY);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            buttonDown(*w, wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL: {
            // In screen coordinates, in steps of WHEEL_DELTA per notch (finer on some mice).
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &at);
            const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
            w->owner->pointerWheel({at.x, at.y}, messageButtons(GET_KEYSTATE_WPARAM(wParam)), notches);
            return 0;
        }
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerClass() {
    if (module.classRegistered) return true;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = moduleHandle();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = windowClassName();
    module.classRegistered = RegisterClassA(&wc) != 0;
    return module.classRegistered;
}

void unregisterClass() {
    if (!module.classRegistered) return;
    UnregisterClassA(module.className, moduleHandle());
    module.classRegistered = false;
}

// The backing surface moves into a top-down 32-bit DIB section, whose pixels
// have the surface's 0x00RRGGBB layout, so presenting is one BitBlt.
bool setUpBitmap(WindowSurface& w) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w.width;
    info.bmiHeader.biHeight = -w.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    w.dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!w.dib || !bits) return false;
    w.memoryDC = CreateCompatibleDC(nullptr);
    if (!w.memoryDC) return false;
    w.previousBitmap = SelectObject(w.memoryDC, w.dib);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < w.height && y < w.backing->height(); ++y)
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * w.width, w.backing->row(y),
                    static_cast<std::size_t>(std::min(w.width, w.backing->width())) * 4);
    w.backing->attach(pixels, w.width, w.height, w.width);
    w.attached = true;
    return true;
}

void freeBitmap(WindowSurface& w) {
    if (w.attached) w.backing->attach(nullptr, 0, 0, 0);
    w.attached = false;
    if (w.memoryDC) {
        if (w.previousBitmap) SelectObject(w.memoryDC, w.previousBitmap);
        DeleteDC(w.memoryDC);
    }
    if (w.dib) DeleteObject(w.dib);
    w.memoryDC = nullptr;
    w.dib = nullptr;
}

}  // namespace

bool dropFilesOn(HWND hwnd, const std::vector<std::string>& names, POINT screen) {
    WindowSurface* w = surfaceOf(hwnd);
    if (!w || !w->alive || names.empty()) return false;
    ScreenToClient(hwnd, &screen);
    std::vector<const char*> items;
    items.reserve(names.size());
    for (const std::string& n : names) items.push_back(n.c_str());
    return w->owner->dropFiles(items.data(), static_cast<int>(items.size()), {screen.x, screen.y});
}

WindowSurface* createWindow(EditorWindow& owner, NativeWindow parent, int width, int height,
                            PixelSurface& backing) {
    const HWND parentWindow = reinterpret_cast<HWND>(parent);
    if (!parentWindow || !IsWindow(parentWindow) || width <= 0 || height <= 0) return nullptr;
    const bool firstWindow = module.windows.empty();
    if (!registerClass()) return nullptr;
    auto* w = new (std::nothrow) WindowSurface;
    if (w) {
        w->owner = &owner;
        w->width = width;
        w->height = height;
        w->backing = &backing;
        w->serial = module.nextSerial++;
    }
    if (w)
        w->hwnd = CreateWindowExA(0, module.className, "Window", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                  parentWindow, nullptr, moduleHandle(), nullptr);
    if (!w || !w->hwnd || !setUpBitmap(*w)) {
        if (w && w->hwnd) DestroyWindow(w->hwnd);
        if (w) freeBitmap(*w);
        delete w;
        if (firstWindow) unregisterClass();
        return nullptr;
    }
    w->alive = true;
    module.windows.push_back(w);
    SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    return w;
}

void destroyWindow(WindowSurface* w) {
    if (!w) return;
    if (w->alive) {
        if (w->dropTarget) revokeDropTarget(w->dropTarget, w->hwnd);
        w->dropTarget = nullptr;
        // No message reaches the editor window from here on.
        SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(w->hwnd);
        w->alive = false;
    }
    std::erase(module.windows, w);
    freeBitmap(*w);
    delete w;
    if (module.windows.empty()) unregisterClass();
}

NativeWindow handleOf(const WindowSurface* w) { return w ? reinterpret_cast<NativeWindow>(w->hwnd) : 0; }

bool stillExists(const WindowSurface* w) { return w && w->alive && IsWindow(w->hwnd); }

void present(WindowSurface* w, PixelRect area) {
    if (!w || !w->alive || !w->memoryDC) return;
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w->width),
            std::min(area.bottom, w->height)};
    if (area.right <= area.left || area.bottom <= area.top) return;
    HDC dc = w->paintDC ? w->paintDC : GetDC(w->hwnd);
    if (!dc) return;
    BitBlt(dc, area.left, area.top, area.width(), area.height(), w->memoryDC, area.left, area.top, SRCCOPY);
    if (dc != w->paintDC) ReleaseDC(w->hwnd, dc);
}

void setDropAware(WindowSurface* w, bool aware) {
    if (!w || !w->alive) return;
    if (w->dropTarget) {
        revokeDropTarget(w->dropTarget, w->hwnd);
        w->dropTarget = nullptr;
    }
    if (aware) w->dropTarget = registerDropTarget(w->hwnd);
}

bool queryPointer(const WindowSurface* w, PixelPoint& where, MouseButtons& buttons) {
    if (!w || !w->alive) return false;
    POINT p{};
    if (!GetCursorPos(&p) || !ScreenToClient(w->hwnd, &p)) return false;
    where = {p.x, p.y};
    buttons = polledButtons();
    return true;
}

void pumpEvents() {}

bool dispatchOnePaint() {
    MSG message{};
    if (!PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) return false;
    DispatchMessageA(&message);
    return true;
}

int openWindowCount() { return static_cast<int>(module.windows.size()); }

// The module handle is 64 bits wide: all of it, so no two plug-ins share a name.
const char* windowClassName() {
    if (!module.className[0])
        std::snprintf(module.className, sizeof module.className, "Plugin%016llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(moduleHandle())));
    return module.className;
}

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string resolveShortcut(const std::string& utf8Name) {
    const std::size_t dot = utf8Name.rfind('.');
    if (dot == std::string::npos || _stricmp(utf8Name.c_str() + dot, ".lnk") != 0) return utf8Name;
    std::string resolved = utf8Name;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return resolved;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::wstring wide = widen(utf8Name);
        wchar_t target[MAX_PATH] = {};
        // No dialog, any match, at most 500 ms searching for a moved target.
        const DWORD kResolveFlags = DWORD{SLR_NO_UI} | DWORD{SLR_ANY_MATCH} | (500u << 16);
        if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) && SUCCEEDED(link->Resolve(nullptr, kResolveFlags)) &&
            link->GetPath(target, MAX_PATH, nullptr, 0) == S_OK && target[0])
            resolved = narrow(target);
        file->Release();
    }
    link->Release();
    return resolved;
}

}  // namespace win32
