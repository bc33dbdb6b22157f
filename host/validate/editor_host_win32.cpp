// The editor checks' host window on Windows: a top-level window of ours whose
// HWND the plug-in gets as its parent, and the thread's message loop, which
// delivers the plug-in window's messages as a host's loop does.
#include <windows.h>

#include <chrono>
#include <thread>

#include "editor_host.h"
#include "validate.h"
#include "validate_support.h"

namespace {

constexpr int kMaxEditorSize = 8192;
constexpr const wchar_t* kClassName = L"MarvexValidateHost";

const wchar_t* hostClass() {
    static const ATOM registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        type.lpszClassName = kClassName;
        return RegisterClassExW(&type);
    }();
    (void)registered;
    return kClassName;
}

}  // namespace

bool EditorSize::sane() const { return width > 0 && height > 0 && width <= kMaxEditorSize && height <= kMaxEditorSize; }

EditorSize editorRect(AEffect* effect) {
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    if (!rect) return {};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

int windowErrorCount() { return 0; }
std::string firstWindowError() { return {}; }

ParentWindow::ParentWindow() {
    window = CreateWindowExW(0, hostClass(), L"marvex validate", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
    pump();
}

ParentWindow::~ParentWindow() { destroy(); }

void ParentWindow::destroy() {
    if (!window) return;
    DestroyWindow(window);
    window = nullptr;
    pump();
}

void ParentWindow::pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

unsigned ParentWindow::children(bool expectSome) {
    unsigned count = 0;
    for (int attempt = 0; attempt < 20 && window; ++attempt) {
        pump();
        count = 0;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
        if ((count > 0) == expectSome) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return count;
}

void ParentWindow::resize(int width, int height) {
    if (!window) return;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void idleEditor(AEffect* effect, ParentWindow& parent, int times) {
    for (int i = 0; i < times; ++i) {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        parent.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void dragChecks(const Subject&, Report& report) {
    for (const std::string& name : dragCheckNames())
        report.record(name, Verdict::skip("the drag checks drive the pointer through XTest and run on X11 only"));
}
