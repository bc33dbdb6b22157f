// The editor checks' host window on Windows: a top-level window of ours whose
// HWND the plug-in gets as its parent, the thread's message loop, which
// delivers the plug-in window's messages as a host's loop does, and the
// pointer driven through SendInput (which GetAsyncKeyState, polled by a
// plug-in's drag loop, sees as a user's hand).
#include <ole2.h>
#include <windows.h>

#include <chrono>
#include <mutex>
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

ParentWindow::ParentWindow(WindowSystem) {
    // As a host's UI thread is: ready for OLE, which editors need to take
    // dropped files (and without which a drag from another program over them
    // reaches COM on a thread that never joined it).
    OleInitialize(nullptr);
    window = CreateWindowExW(0, hostClass(), L"marvex validate", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) ShowWindow(static_cast<HWND>(window), SW_SHOWNORMAL);
    pump();
}

void* ParentWindow::handle() const { return window; }

ParentWindow::~ParentWindow() {
    destroy();
    OleUninitialize();
}

void ParentWindow::destroy() {
    if (!window) return;
    DestroyWindow(static_cast<HWND>(window));
    window = nullptr;
    pump();
}

void pumpHostMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ParentWindow::pump() { pumpHostMessages(); }

unsigned ParentWindow::children(bool expectSome) {
    unsigned count = 0;
    for (int attempt = 0; attempt < 20 && window; ++attempt) {
        pump();
        count = 0;
        for (HWND child = GetWindow(static_cast<HWND>(window), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        if ((count > 0) == expectSome) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return count;
}

void ParentWindow::resize(int width, int height) {
    if (!window) return;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(static_cast<HWND>(window), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<ChildPlace> ParentWindow::viewableChild() {
    if (children(true) == 0) return std::nullopt;
    const auto parent = static_cast<HWND>(window);
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        // On top, so that a press at its place reaches it.
        SetWindowPos(parent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        pump();
        POINT origin{0, 0};
        ClientToScreen(child, &origin);
        RECT client{};
        GetClientRect(child, &client);
        return ChildPlace{reinterpret_cast<std::uintptr_t>(child), origin.x, origin.y,
                          {client.right - client.left, client.bottom - client.top}};
    }
    return std::nullopt;
}

void idleEditor(AEffect* effect, ParentWindow& parent, int times) {
    for (int i = 0; i < times; ++i) {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        parent.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- the pointer ----

namespace {
constexpr auto kLongestPress = std::chrono::seconds(3);
}

bool FakePointer::available(WindowSystem) { return true; }

FakePointer::FakePointer(const char*) : watchdog([this] { watch(); }) {}

FakePointer::~FakePointer() {
    {
        const std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    if (watchdog.joinable()) watchdog.join();
    release();
}

bool FakePointer::ready() const { return true; }

void FakePointer::moveTo(int screenX, int screenY) { SetCursorPos(screenX, screenY); }

void FakePointer::press() {
    {
        const std::lock_guard<std::mutex> hold(lock);
        pressed = true;
        ++pressCount;
    }
    send(true);
    wake.notify_all();
}

void FakePointer::release() {
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!pressed) return;
        pressed = false;
    }
    send(false);
}

void FakePointer::send(bool down) {
    // The left button as the user sees it: the right one when swapped.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = swapped ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                               : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    SendInput(1, &input, sizeof input);
}

void FakePointer::watch() {
    std::unique_lock<std::mutex> hold(lock);
    while (!stopping) {
        if (!pressed) {
            wake.wait(hold);
            continue;
        }
        const unsigned long press = pressCount;
        if (wake.wait_for(hold, kLongestPress, [&] { return stopping || !pressed || pressCount != press; })) continue;
        pressed = false;
        send(false);
    }
}
