/*
 * Hosts an editor in an X11 window. The constructor opens the display and makes an unmapped
 * window, whose id parentHandle passes to the editor. resize pins the window's minimum and maximum
 * size to the editor's, show maps the window, and handleEvents drains pending events until a close
 * request or the window's destruction. Built without X11, the constructor always throws, so the
 * stub methods never run on a constructed frame.
 */
#include "editor_frame.h"

#include "cli_errors.h"

#ifdef MARVEX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct EditorFrame::Native {
    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;
    // Cleared by handleEvents on a close request or destruction, and never set again.
    bool open = true;
};

EditorFrame::EditorFrame(const std::string& title, int width, int height) : native(std::make_unique<Native>()) {
    native->display = XOpenDisplay(nullptr);
    if (!native->display)
        throw CommandError("cannot open the X display (is DISPLAY set?); 'marvex screenshot' needs none");
    Display* d = native->display;
    native->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(d, DefaultScreen(d)),
                                         BlackPixel(d, DefaultScreen(d)));
    XStoreName(d, native->window, title.c_str());
    // Calling resize here sets the fixed-size hints before the window is first mapped.
    resize(width, height);
    // Registering WM_DELETE_WINDOW makes the window manager send a ClientMessage instead of
    // killing the connection, so handleEvents can report the close.
    native->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, native->window, &native->deleteWindow, 1);
    // StructureNotifyMask is what delivers the DestroyNotify that handleEvents checks.
    XSelectInput(d, native->window, StructureNotifyMask);
    XSync(d, False);
}

void EditorFrame::resize(int width, int height) {
    Display* d = native->display;
    // The user does not resize the window: it is the editor's size.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(d, native->window, &hints);
    XResizeWindow(d, native->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(d);
}

void EditorFrame::show() {
    XMapWindow(native->display, native->window);
    XSync(native->display, False);
}

EditorFrame::~EditorFrame() {
    if (!native->display) return;
    XDestroyWindow(native->display, native->window);
    XCloseDisplay(native->display);
}

void* EditorFrame::parentHandle() const { return reinterpret_cast<void*>(native->window); }

bool EditorFrame::handleEvents() {
    Display* d = native->display;
    // The loop stops at the first close, so later events stay queued.
    while (native->open && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == native->deleteWindow)
            native->open = false;
        if (event.type == DestroyNotify && event.xdestroywindow.window == native->window) native->open = false;
    }
    return native->open;
}

#else

struct EditorFrame::Native {};

EditorFrame::EditorFrame(const std::string&, int, int) {
    throw CommandError("this marvex was built without X11 support; 'marvex screenshot' draws editors without it");
}
EditorFrame::~EditorFrame() = default;
void* EditorFrame::parentHandle() const { return nullptr; }
void EditorFrame::resize(int, int) {}
void EditorFrame::show() {}
bool EditorFrame::handleEvents() { return false; }

#endif
