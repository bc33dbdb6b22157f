/*
 * Implements the X11 side of the editor host. It installs a process-wide X error handler that
 * counts errors and keeps the text of the first, and provides a mapped 640x480 top-level window
 * whose X id is handed to the plug-in. That window drains its events, polls its children with
 * XQueryTree, and locates the first viewable one on the screen. Free functions read effEditGetRect
 * and run effEditIdle loops. With XTest, FakePointer drives button 1 on a connection of its own,
 * and a watchdog thread releases any press held longer than three seconds.
 */
#include "editor_host.h"

#ifdef MARVEX_HAVE_X11

#include <chrono>
#include <cstdint>

#ifdef MARVEX_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace {

// The bound EditorSize::sane applies to each side: 0x100 or 9000x600 fail.
constexpr int kMaxEditorSize = 8192;

// These are process-wide, like the handler itself.
int xErrors = 0;
std::string firstError;

int onXError(Display* display, XErrorEvent* event) {
    // Every error is counted, but only the first one's text is kept. Returning 0 lets Xlib carry
    // on instead of ending the process.
    if (xErrors++ == 0) {
        char text[128] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        firstError = std::string(text) + " (request " + std::to_string(event->request_code) + ")";
    }
    return 0;
}

}  // namespace

void catchXErrors() { XSetErrorHandler(onXError); }
int windowErrorCount() { return xErrors; }
std::string firstWindowError() { return firstError; }

ParentWindow::ParentWindow(Display* d) : display(d) {
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    XStoreName(display, window, "marvex validate");
    XMapWindow(display, window);
    // Syncing means the window exists on the server before its id reaches the plug-in's own
    // connection.
    XSync(display, False);
}

ParentWindow::~ParentWindow() { destroy(); }

void ParentWindow::destroy() {
    // A window of 0 marks it destroyed, so calling destroy and then the destructor does nothing
    // the second time.
    if (!window) return;
    XDestroyWindow(display, window);
    XSync(display, False);
    window = 0;
}

// The X window id is an integer, carried to the plug-in inside the pointer value.
void* ParentWindow::handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

void ParentWindow::pump() {
    // Flushes the queued requests and waits for the server, then reads and discards every pending
    // event.
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

unsigned ParentWindow::children(bool expectSome) {
    unsigned count = 0;
    // Up to 20 tries 25 ms apart, about half a second. It stops early once the count matches
    // expectSome, and otherwise returns the last count seen.
    for (int attempt = 0; attempt < 20 && window; ++attempt) {
        pump();
        Window root = 0, parent = 0, *list = nullptr;
        count = 0;
        // The list may come back null with a count of 0, and it is freed only when present.
        if (XQueryTree(display, window, &root, &parent, &list, &count) && list) XFree(list);
        if ((count > 0) == expectSome) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return count;
}

std::optional<ChildPlace> ParentWindow::viewableChild() {
    if (children(true) == 0) return std::nullopt;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &list, &count) && list) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, list[i], &attributes) && attributes.map_state == IsViewable)
                found = list[i];
        }
        XFree(list);
    }
    if (!found) return std::nullopt;
    ChildPlace place;
    place.window = found;
    Window child = 0;
    // Translating the child's origin to the root window gives its top-left corner in screen
    // coordinates.
    XTranslateCoordinates(display, found, DefaultRootWindow(display), 0, 0, &place.x, &place.y, &child);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, found, &attributes);
    place.size = {attributes.width, attributes.height};
    return place;
}

void ParentWindow::resize(int width, int height) {
    if (window) XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

bool EditorSize::sane() const { return width > 0 && height > 0 && width <= kMaxEditorSize && height <= kMaxEditorSize; }

EditorSize editorRect(AEffect* effect) {
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    // With no rect the answer is 0x0, which sane rejects.
    if (!rect) return {};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

void pumpHostMessages() {}

// Each round sleeps 5 ms, so 100 rounds take at least half a second.
void idleEditor(AEffect* effect, ParentWindow& parent, int times) {
    for (int i = 0; i < times; ++i) {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        parent.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

#ifdef MARVEX_HAVE_XTEST

namespace {
constexpr auto kLongestPress = std::chrono::seconds(3);
}

bool FakePointer::available(WindowSystem display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

bool FakePointer::ready() const { return display != nullptr; }

FakePointer::FakePointer(const char* displayName) : display(XOpenDisplay(displayName)) {
    // The watchdog starts only when the connection opened.
    if (display) watchdog = std::thread([this] { watch(); });
}

// The stop flag is set under the lock, then the watchdog is woken and joined before the display
// closes, since it may send a release on that connection. Any press still down is released last.
FakePointer::~FakePointer() {
    {
        const std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    if (watchdog.joinable()) watchdog.join();
    if (display) {
        release();
        XCloseDisplay(display);
    }
}

void FakePointer::moveTo(int rootX, int rootY) {
    if (!display) return;
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
}

void FakePointer::press() {
    if (!display) return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        pressed = true;
        // The count lets the watchdog tell a new press from the one it is timing, so a new press
        // restarts its three seconds.
        ++pressCount;
    }
    send(true);
    wake.notify_all();
}

void FakePointer::send(bool press) {
    XTestFakeButtonEvent(display, Button1, press ? True : False, CurrentTime);
    XSync(display, False);
}

void FakePointer::release() {
    if (!display) return;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Releasing when nothing is down sends nothing, including after the watchdog has already
        // released.
        if (!pressed) return;
        pressed = false;
    }
    send(false);
}

// Sleeps while no button is down. For a press, it waits up to kLongestPress for a release, a new
// press or stop; on timeout it clears `pressed` and sends the release itself while holding the
// lock.
void FakePointer::watch() {
    std::unique_lock<std::mutex> hold(lock);
    while (!stopping) {
        if (!pressed) {
            wake.wait(hold);
            continue;
        }
        const unsigned long press = pressCount;
        // wait_for with a predicate returns the predicate's value, so true means the press ended
        // in time or was replaced.
        if (wake.wait_for(hold, kLongestPress, [&] { return stopping || !pressed || pressCount != press; })) continue;
        pressed = false;
        send(false);
    }
}

#endif  // MARVEX_HAVE_XTEST

#endif  // MARVEX_HAVE_X11
