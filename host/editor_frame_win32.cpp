// Windows: the editor's frame is a top-level window of its own on a thread
// initialised for OLE; the plug-in opens its editor as a child of it. handleEvents runs the thread's message
// loop, which delivers the editor's own messages too (on Windows a plug-in's
// window lives on its host's loop).
#include <ole2.h>
#include <windows.h>

#include "cli_errors.h"
#include "editor_frame.h"
#include "platform_windows.h"

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr const wchar_t* kClassName = L"MarvexEditorFrame";

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Closing ends marvex edit; the window goes with the frame.
        auto* open = reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (open) *open = false;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

struct EditorFrame::Native {
    HWND window = nullptr;
    bool open = true;
};

EditorFrame::EditorFrame(const std::string& title, int width, int height) : native(std::make_unique<Native>()) {
    // As a host's UI thread is: ready for OLE, so that the editor takes files
    // dropped on it.
    OleInitialize(nullptr);
    static const ATOM registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = frameProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        type.lpszClassName = kClassName;
        return RegisterClassExW(&type);
    }();
    if (!registered) throw CommandError("cannot register the editor window's class: " + systemMessage(GetLastError()));
    native->window = CreateWindowExW(0, kClassName, wideFromUtf8(title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                     width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!native->window) throw CommandError("cannot create the editor's window: " + systemMessage(GetLastError()));
    SetWindowLongPtrW(native->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&native->open));
    resize(width, height);
}

EditorFrame::~EditorFrame() {
    if (native->window) DestroyWindow(native->window);
    OleUninitialize();
}

void* EditorFrame::parentHandle() const { return native->window; }

void EditorFrame::resize(int width, int height) {
    // The client area is the editor's size; the user does not resize it.
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    SetWindowPos(native->window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditorFrame::show() {
    ShowWindow(native->window, SW_SHOWNORMAL);
    UpdateWindow(native->window);
}

bool EditorFrame::handleEvents() {
    MSG message;
    while (native->open && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) native->open = false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (!IsWindow(native->window)) native->open = false;
    return native->open;
}
