/*
 * Implements editor windows on X11: one Xlib connection, opened with the first window and closed
 * with the last, carries every window, and pumpEvents drains it and routes each event by window id
 * to its WindowSurface and then to the owning EditorWindow. Each window shows its backing surface
 * through an XImage that is, in order of preference, a shared-memory segment the surface draws
 * into directly, an image wrapping the surface's own pixels, or a private buffer filled by
 * per-pixel conversion on present. Drag and drop follows XDND: enter, position and drop client
 * messages update per-window drag state, a drop requests the selection as a URI list, and the
 * reply is parsed into local file names and handed to the editor. Requests that may fail run under
 * ErrorTrap, which syncs with the server and keeps this connection's errors from the host's error
 * handler.
 */
#include "x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "editor_window.h"

namespace x11 {

// Per-window state shared by creation, presenting and event dispatch; connection.windows holds
// every instance, so an event is matched to its surface by X window id.
class WindowSurface {
public:
    EditorWindow* owner = nullptr;
    Window window = 0;
    Window root = 0;
    bool alive = false;  // false once X destroyed the window
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0;
    int height = 0;
    PixelSurface* backing = nullptr;
    // The image present copies from; null when setUpImage found no usable form, and present then
    // does nothing.
    XImage* image = nullptr;
    // Describes the shared segment when usesShm is set; the segment's memory is then also the
    // backing surface's pixel memory.
    XShmSegmentInfo shm{};
    bool usesShm = false;
    bool converts = false;  // a visual other than 24-bit xRGB: pixels are converted on present

    // The drag in progress over this window (XDND).
    Window dragSource = 0;
    // Taken from the top byte of the enter message's second word: 0x05000001 gives 5.
    long dragVersion = 0;
    bool dragHasUris = false;   // a version we speak, offering file names
    bool dragAccepted = false;  // what the last status answered
    // Set between an accepted drop and the SelectionNotify answering its conversion request;
    // handleSelection ignores selections while it is false.
    bool dropPending = false;
    // Window coordinates of the last position message; the drop is delivered at this point.
    PixelPoint dragWhere{};
};

namespace {

// The XDND versions we speak: we announce the newest; sources announcing
// another are answered "not accepted" until they leave.
constexpr long kXdndVersion = 5;
constexpr long kOldestXdndVersion = 3;
// Drops larger than this are refused rather than read.
constexpr long kMaxDropLongs = 1L << 20;

// Interned once when the connection opens and valid until it closes; the last one names the
// property on our own window that receives the dropped URI list.
struct Atoms {
    Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection,
        xdndTypeList, xdndActionCopy, uriList, dropProperty;
};

// The module's connection and its windows.
struct Connection {
    Display* display = nullptr;
    // How many windows share the connection; the display is closed when this falls to zero.
    int users = 0;
    Atoms atoms{};
    std::vector<WindowSurface*> windows;
    // Guards pumpEvents against re-entry from an event handler that calls it again.
    bool pumping = false;
};
Connection connection;

// Errors of our own requests never reach the host's handler: while a trap is
// set, they are noted; errors of other connections pass to the previous handler.
Display* trapDisplay = nullptr;
// Set by trapHandler when an error for trapDisplay arrives while a trap is active; reset only when
// an outermost trap starts.
bool trapped = false;
XErrorHandler previousHandler = nullptr;

// Installed only by the outermost ErrorTrap. Returning 0 counts the error as handled, so Xlib's
// default handler, which exits the process, never runs for these requests.
int trapHandler(Display* display, XErrorEvent* error) {
    if (display == trapDisplay) {
        trapped = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

// Nesting is allowed: only the outermost trap installs and restores the handler, and an inner
// trap's finish syncs and reads the shared flag, so it also reports errors raised earlier under
// the outer trap.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : display(d), outer(trapDisplay == nullptr) {
        if (!outer) return;
        trapDisplay = d;
        trapped = false;
        // The previous handler is kept so that errors on other displays still reach it.
        previousHandler = XSetErrorHandler(trapHandler);
    }
    ~ErrorTrap() { finish(); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request; true if none failed.
    bool finish() {
        // Idempotent: the destructor calls finish again and gets the first result without another
        // sync.
        if (done) return ok;
        done = true;
        // XSync makes the server process every queued request and delivers their errors to the
        // handler before the flag is read; without it an error could arrive after the trap was
        // removed.
        XSync(display, False);
        ok = !trapped;
        if (outer) {
            XSetErrorHandler(previousHandler);
            previousHandler = nullptr;
            trapDisplay = nullptr;
        }
        return ok;
    }

private:
    Display* display;
    bool outer;
    bool done = false;
    bool ok = true;
};

// Opens the display named by the DISPLAY environment variable on first use and interns the atoms
// then; each successful call must be paired with releaseConnection.
bool acquireConnection() {
    if (connection.users == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        connection.display = display;
        Atoms& a = connection.atoms;
        // only_if_exists is False, so each atom is created on the server when missing and is never
        // None.
        const auto intern = [display](const char* name) { return XInternAtom(display, name, False); };
        a.xdndAware = intern("XdndAware");
        a.xdndEnter = intern("XdndEnter");
        a.xdndPosition = intern("XdndPosition");
        a.xdndStatus = intern("XdndStatus");
        a.xdndLeave = intern("XdndLeave");
        a.xdndDrop = intern("XdndDrop");
        a.xdndFinished = intern("XdndFinished");
        a.xdndSelection = intern("XdndSelection");
        a.xdndTypeList = intern("XdndTypeList");
        a.xdndActionCopy = intern("XdndActionCopy");
        a.uriList = intern("text/uri-list");
        a.dropProperty = intern("MARVEX_DROP");
    }
    ++connection.users;
    return true;
}

void releaseConnection() {
    // Releases at zero are ignored; the display closes only on the release that takes the count
    // from 1 to 0, and every surface pointer into it must be gone by then.
    if (connection.users <= 0 || --connection.users > 0) return;
    XCloseDisplay(connection.display);
    connection.display = nullptr;
}

// Linear search by window id; also used after callbacks to check that a surface was not destroyed
// meanwhile.
WindowSurface* findWindow(Window id) {
    for (WindowSurface* w : connection.windows)
        if (w->window == id) return w;
    return nullptr;
}

// Mod1 is taken as Alt. The state is the one before the event, so a press does not yet include its
// own button, which dispatch adds or removes.
MouseButtons buttonsFromState(unsigned int state) {
    MouseButtons b = 0;
    if (state & Button1Mask) b |= kMouseLeft;
    if (state & Button2Mask) b |= kMouseMiddle;
    if (state & Button3Mask) b |= kMouseRight;
    if (state & ShiftMask) b |= kMouseShift;
    if (state & ControlMask) b |= kMouseControl;
    if (state & Mod1Mask) b |= kMouseAlt;
    return b;
}

MouseButtons buttonBit(unsigned int button) {
    switch (button) {
        case Button1: return kMouseLeft;
        case Button2: return kMouseMiddle;
        case Button3: return kMouseRight;
        default: return 0;  // the wheel and extra buttons
    }
}

// Notches of a wheel press: buttons 4 and 5 are the vertical wheel.
float wheelNotches(unsigned int button) {
    if (button == Button4) return 1.0f;
    if (button == Button5) return -1.0f;
    return 0.0f;
}

// Fits an 8-bit channel into a visual's mask by the mask's width and position: for mask 0xF800 (5
// bits, shift 11), channel 200 becomes 200 >> 3 = 25, then 25 << 11 = 0xC800. Masks wider than 8
// bits shift left instead, leaving the low bits zero.
unsigned long scaleToMask(std::uint32_t channel, unsigned long mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long bits = static_cast<unsigned long>(std::popcount(mask));
    const unsigned long value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (value << shift) & mask;
}

// True when the visual's pixel layout equals the surface's 0x00RRGGBB, so surface pixels need no
// conversion.
bool directVisual(const WindowSurface& w) {
    return (w.depth == 24 || w.depth == 32) && w.visual->red_mask == 0xFF0000 && w.visual->green_mask == 0xFF00 &&
           w.visual->blue_mask == 0xFF;
}

// The image must also keep each pixel as a 32-bit little-endian word on a little-endian host, so
// an image row matches a surface row byte for byte.
bool directImage(const XImage* image) {
    return image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
           std::endian::native == std::endian::little;
}

// Creates the image without memory, allocates a private segment sized from the image's own stride,
// attaches it here and on the server, and on any failure undoes each step and returns false with
// usesShm left false.
bool tryShm(WindowSurface& w, Display* d) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(d, &major, &minor, &pixmaps)) return false;
    XImage* image = XShmCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, nullptr, &w.shm,
                                    static_cast<unsigned>(w.width), static_cast<unsigned>(w.height));
    if (!image) return false;
    if (!directImage(image)) {
        XDestroyImage(image);
        return false;
    }
    // bytes_per_line may include padding beyond width * 4, so the segment is sized from it, and
    // the stride given to the surface is bytes_per_line / 4.
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(w.height);
    w.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (w.shm.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(w.shm.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(w.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    w.shm.shmaddr = image->data = static_cast<char*>(address);
    w.shm.readOnly = False;
    // The attach is checked synchronously because the server reports a failure to reach the
    // segment only as an asynchronous error.
    ErrorTrap trap(d);
    XShmAttach(d, &w.shm);
    const bool attached = trap.finish();
    // Freed by the system once both sides have detached.
    shmctl(w.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        // data is cleared first so XDestroyImage does not free the detached segment address as
        // heap memory.
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    w.image = image;
    w.usesShm = true;
    return true;
}

// Tries three forms in order: the shared segment, into which current pixels are copied before the
// surface is re-pointed at it; on a matching visual, an image wrapping the surface's own pixels
// with its stride; last, a malloc'd buffer in the visual's format with converts set. If all fail,
// image stays null.
void setUpImage(WindowSurface& w, Display* d) {
    if (directVisual(w) && tryShm(w, d)) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(w.image->data);
        const int stride = w.image->bytes_per_line / 4;
        // Only the overlap is copied, so a backing smaller than the window leaves the rest of the
        // new segment as shmget zeroed it.
        for (int y = 0; y < w.height && y < w.backing->height(); ++y)
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, w.backing->row(y),
                        static_cast<std::size_t>(std::min(w.width, w.backing->width())) * 4);
        w.backing->attach(pixels, w.width, w.height, stride);
        return;
    }
    // Without surface pixels neither the wrapping nor the converting form has anything to show.
    if (w.backing->empty()) return;
    if (directVisual(w)) {
        XImage* image = XCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(w.backing->row(0)), static_cast<unsigned>(w.width),
                                     static_cast<unsigned>(w.height), 32, w.backing->stride() * 4);
        // If Xlib chose another layout for the wrapper it is discarded, its data cleared first
        // because that memory belongs to the surface.
        if (directImage(image)) {
            w.image = image;
            return;
        }
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    // bytes_per_line 0 lets Xlib compute the padded stride, which then sizes the buffer.
    XImage* image = XCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(w.width), static_cast<unsigned>(w.height), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(w.height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    w.image = image;
    w.converts = true;
}

// Undoes whichever form setUpImage chose: the segment is detached on the server synchronously
// before shmdt and the surface is detached from it; a converting buffer came from malloc; a
// wrapping image points at surface memory and is left alone. data is cleared so XDestroyImage
// frees only the structure.
void freeImage(WindowSurface& w, Display* d) {
    if (!w.image) return;
    if (w.usesShm) {
        ErrorTrap trap(d);
        XShmDetach(d, &w.shm);
        trap.finish();
        shmdt(w.shm.shmaddr);
        w.backing->attach(nullptr, 0, 0, 0);
    } else if (w.converts) {
        std::free(w.image->data);
    }
    w.image->data = nullptr;
    XDestroyImage(w.image);
    w.image = nullptr;
}

// Sends a format-32 ClientMessage of five longs, the layout XDND uses; an empty event mask
// delivers it to the client that created the target window.
void sendClientMessage(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ErrorTrap trap(d);  // the source may be gone already
    XSendEvent(d, to, False, NoEventMask, &event);
}

// Clears every drag field, both when a drag ends and before a new enter, so nothing from an
// abandoned drag carries into the next.
void endDrag(WindowSurface& w) {
    w.dragSource = 0;
    w.dragVersion = 0;
    w.dragHasUris = false;
    w.dragAccepted = false;
    w.dropPending = false;
}

void finishDrop(WindowSurface& w, Display* d, bool accepted) {
    // A drop taken is reported as a copy: the editor only reads the names,
    // and a "move" could make the source delete its files. Before version 5
    // the message carries no result, and those fields stay 0.
    const bool result = accepted && w.dragVersion >= 5;
    if (w.dragSource)
        sendClientMessage(d, w.dragSource, connection.atoms.xdndFinished, static_cast<long>(w.window), result ? 1 : 0,
                          result ? static_cast<long>(connection.atoms.xdndActionCopy) : 0, 0, 0);
    endDrag(w);
}

// Bit 0 of the enter message's second word says the source offers more than three types; then the
// full list is read from the source's XdndTypeList property, otherwise the up to three types in
// words 2 to 4 are checked.
bool sourceOffersUris(Display* d, const XClientMessageEvent& enter) {
    const Atoms& a = connection.atoms;
    if (!(enter.data.l[1] & 1)) {
        for (int i = 2; i < 5; ++i)
            if (static_cast<Atom>(enter.data.l[i]) == a.uriList) return true;
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    ErrorTrap trap(d);
    // Reads at most 1024 atoms; in a longer list text/uri-list counts only if it is among the
    // first 1024.
    if (XGetWindowProperty(d, static_cast<Window>(enter.data.l[0]), a.xdndTypeList, 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, a.uriList) != atoms + count;
    }
    if (data) XFree(data);
    return found;
}

// Each XDND message carries the source window in word 0; position, leave and drop messages from a
// source other than the one that entered are ignored.
void handleClientMessage(WindowSurface& w, Display* d, const XClientMessageEvent& m) {
    const Atoms& a = connection.atoms;
    const auto source = static_cast<Window>(m.data.l[0]);
    if (m.message_type == a.xdndEnter) {
        endDrag(w);
        w.dragSource = source;
        w.dragVersion = (m.data.l[1] >> 24) & 0xFF;
        // A version outside 3 to 5 leaves dragHasUris false, so every position is answered as not
        // accepted.
        w.dragHasUris = w.dragVersion >= kOldestXdndVersion && w.dragVersion <= kXdndVersion && sourceOffersUris(d, m);
    } else if (m.message_type == a.xdndPosition) {
        if (w.dragSource != source) return;
        // Root coordinates are packed x high, y low: 0x012C00C8 is (300, 200).
        const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
        const int rootY = static_cast<int>(m.data.l[2] & 0xFFFF);
        int x = 0, y = 0;
        Window child = 0;
        {
            ErrorTrap trap(d);
            // On a failed translation the previous dragWhere is kept.
            if (XTranslateCoordinates(d, w.root, w.window, rootX, rootY, &x, &y, &child)) w.dragWhere = {x, y};
        }
        // Only a widget that takes files accepts them, and as a copy: we read
        // the names and leave the files where they are. The answer depends on
        // the position, so the source is asked for every one.
        w.dragAccepted = w.dragHasUris && w.owner->acceptsDropAt(w.dragWhere);
        // Flags bit 0 means accepted and bit 1 asks for a position message on every move, hence 3
        // or 2; words 2 and 3 (an empty rectangle) are zero and word 4 is the action.
        sendClientMessage(d, source, a.xdndStatus, static_cast<long>(w.window), w.dragAccepted ? 3 : 2, 0, 0,
                          w.dragAccepted ? static_cast<long>(a.xdndActionCopy) : 0);
    } else if (m.message_type == a.xdndLeave) {
        if (w.dragSource == source) endDrag(w);
    } else if (m.message_type == a.xdndDrop) {
        if (w.dragSource != source) return;
        // The drop lands where the last status answered; a "no" there stays a no.
        if (!w.dragAccepted) {
            finishDrop(w, d, false);
            return;
        }
        // The drop's timestamp in word 2 goes to the conversion; the answer arrives later as a
        // SelectionNotify on our window.
        w.dropPending = true;
        ErrorTrap trap(d);
        XConvertSelection(d, a.xdndSelection, a.uriList, a.dropProperty, w.window,
                          static_cast<Time>(m.data.l[2]));
    }
}

// Reads and deletes the property holding the URI list, turns it into file names, offers them at
// dragWhere and reports the result with finishDrop. A missing property, a format other than 8
// bits, or text left unread yields no names and a refused drop.
void handleSelection(WindowSurface& w, Display* d, const XSelectionEvent& s) {
    if (!w.dropPending) return;
    std::string uris;
    if (s.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(d);
        // Deleting on read frees the property; after != 0 means the list exceeds kMaxDropLongs
        // longs, 4 MiB of text, and it is then refused.
        if (XGetWindowProperty(d, w.window, s.property, 0, kMaxDropLongs, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 8 && after == 0)
            uris.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
    }
    const std::vector<std::string> names = fileNamesFromUriList(uris);
    bool accepted = false;
    if (!names.empty()) {
        std::vector<const char*> items;
        items.reserve(names.size());
        for (const std::string& n : names) items.push_back(n.c_str());
        // The id is copied because w may be freed inside dropFiles; if so, no finish message is
        // sent.
        const Window id = w.window;
        accepted = w.owner->dropFiles(items.data(), static_cast<int>(items.size()), w.dragWhere);
        // The drop handler may have closed the editor.
        if (findWindow(id) != &w) return;
    }
    finishDrop(w, d, accepted);
}

// Events for windows not in the list are dropped.
void dispatch(XEvent& event) {
    Display* d = connection.display;
    WindowSurface* w = nullptr;
    switch (event.type) {
        case Expose:
            w = findWindow(event.xexpose.window);
            // count 0 marks the last Expose of a series, so one full repaint covers them all,
            // whatever rectangles were exposed.
            if (w && w->alive && event.xexpose.count == 0) w->owner->paint();
            break;
        case ButtonPress:
        case ButtonRelease: {
            w = findWindow(event.xbutton.window);
            if (!w) break;
            const MouseButtons held = buttonsFromState(event.xbutton.state);
            const PixelPoint where{event.xbutton.x, event.xbutton.y};
            const float notches = wheelNotches(event.xbutton.button);
            if (notches != 0.0f) {
                // One press per notch; its release means nothing.
                if (event.type == ButtonPress) w->owner->pointerWheel(where, held, notches);
                break;
            }
            const MouseButtons bit = buttonBit(event.xbutton.button);
            if (!bit) break;
            // held lacks this event's button, so a press adds it and a release removes it:
            // pressing left with nothing held reports kMouseLeft, and its release reports none.
            if (event.type == ButtonPress)
                w->owner->pointerDown(where, held | bit, static_cast<std::uint32_t>(event.xbutton.time));
            else
                w->owner->pointerUp(where, held & ~bit);
            break;
        }
        case MotionNotify: {
            w = findWindow(event.xmotion.window);
            if (!w) break;
            // Only the latest of consecutive motion events matters.
            XEvent next;
            // Only events already in Xlib's queue are examined, so the merge never blocks; another
            // event type or another window stops it.
            while (XEventsQueued(d, QueuedAlready) > 0) {
                XPeekEvent(d, &next);
                if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) break;
                XNextEvent(d, &event);
            }
            w->owner->pointerMoved({event.xmotion.x, event.xmotion.y}, buttonsFromState(event.xmotion.state));
            break;
        }
        case DestroyNotify:
            w = findWindow(event.xdestroywindow.window);
            // The parent may destroy our window; alive turns false only once, so the owner is told
            // once and destroyWindow later skips XDestroyWindow.
            if (w && w->alive) {
                w->alive = false;
                w->owner->nativeWindowDestroyed();
            }
            break;
        case ClientMessage:
            w = findWindow(event.xclient.window);
            if (w && w->alive) handleClientMessage(*w, d, event.xclient);
            break;
        case SelectionNotify:
            w = findWindow(event.xselection.requestor);
            if (w && w->alive) handleSelection(*w, d, event.xselection);
            break;
        default: break;
    }
}

// -1 for any other character, which the URI parser treats as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isLocalHost(const std::string& host) {
    if (host.empty() || host == "localhost") return true;
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

}  // namespace

std::vector<std::string> fileNamesFromUriList(const std::string& uriList) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 5, "file:") != 0) continue;
        std::string rest = line.substr(5);
        if (rest.compare(0, 2, "//") == 0) {
            const std::size_t slash = rest.find('/', 2);
            if (slash == std::string::npos || !isLocalHost(rest.substr(2, slash - 2))) continue;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest[0] != '/') continue;
        std::string path;
        bool bad = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != '%') {
                path += rest[i];
                continue;
            }
            // A '%' needs two hex digits after it; a truncated or malformed escape such as %4 at
            // the end or %zz drops the line.
            const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
            const int lo = hi >= 0 ? hexValue(rest[i + 2]) : -1;
            if (lo < 0) {
                bad = true;
                break;
            }
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A decoded %00 would end the path early in C calls, so such names are skipped.
        if (bad || path.find('\0') != std::string::npos) continue;
        // A dropped link arrives as the file it points to.
        struct stat info {};
        // Only a name that is itself a symlink is replaced, by realpath's absolute path; a
        // dangling link keeps its own name.
        if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            if (char* target = realpath(path.c_str(), nullptr)) {
                path = target;
                std::free(target);
            }
        }
        // Names of 1024 bytes or more are dropped, the limit the Win32 drop applies too.
        if (path.size() >= 1024) continue;
        names.push_back(std::move(path));
    }
    return names;
}

// Creates a mapped child at (0,0) on the parent's screen with its default visual, depth and
// colormap, under one trap so a bad parent id fails without reaching the host's handler; on
// failure everything made is freed and the connection reference released.
WindowSurface* createWindow(EditorWindow& owner, NativeWindow parent, int width, int height,
                            PixelSurface& backing) {
    if (!parent || width <= 0 || height <= 0 || !acquireConnection()) return nullptr;
    Display* d = connection.display;
    auto* w = new (std::nothrow) WindowSurface;
    if (!w) {
        releaseConnection();
        return nullptr;
    }
    w->owner = &owner;
    w->width = width;
    w->height = height;
    w->backing = &backing;
    bool ok = false;
    {
        ErrorTrap trap(d);
        XWindowAttributes parentAttributes{};
        if (XGetWindowAttributes(d, static_cast<Window>(parent), &parentAttributes) && parentAttributes.screen) {
            Screen* screen = parentAttributes.screen;
            w->root = parentAttributes.root;
            w->visual = DefaultVisualOfScreen(screen);
            w->depth = DefaultDepthOfScreen(screen);
            XSetWindowAttributes a{};
            // No background pixmap, so the server leaves exposed areas as they are instead of
            // clearing them before paint.
            a.background_pixmap = None;
            a.border_pixel = 0;
            a.colormap = DefaultColormapOfScreen(screen);
            a.bit_gravity = NorthWestGravity;
            // ButtonMotionMask reports motion only while a button is held; StructureNotifyMask
            // brings DestroyNotify.
            a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask;
            w->window = XCreateWindow(d, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, w->depth, InputOutput, w->visual,
                                      CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &a);
            if (w->window) {
                XStoreName(d, w->window, "Window");
                w->gc = XCreateGC(d, w->window, 0, nullptr);
                XMapWindow(d, w->window);
            }
        }
        // Success needs no trapped error as well as both the window and the GC.
        ok = trap.finish() && w->window && w->gc;
    }
    if (!ok) {
        ErrorTrap trap(d);
        if (w->gc) XFreeGC(d, w->gc);
        if (w->window) XDestroyWindow(d, w->window);
        trap.finish();
        delete w;
        releaseConnection();
        return nullptr;
    }
    w->alive = true;
    // Image setup may fail and leave image null; the window is still returned and present then
    // shows nothing.
    setUpImage(*w, d);
    connection.windows.push_back(w);
    return w;
}

// Removes the surface from the list first so no later event finds it, frees the image while the
// window exists, destroys the X window only if the server still has it, and releases the
// connection last, which may close the display.
void destroyWindow(WindowSurface* w) {
    if (!w) return;
    Display* d = connection.display;
    std::erase(connection.windows, w);
    freeImage(*w, d);
    {
        ErrorTrap trap(d);
        if (w->alive) XDestroyWindow(d, w->window);
        if (w->gc) XFreeGC(d, w->gc);
    }
    delete w;
    releaseConnection();
}

NativeWindow handleOf(const WindowSurface* w) { return w ? static_cast<NativeWindow>(w->window) : 0; }

// Clips area to the window; in converting mode each pixel of the area is first written into the
// private image with the visual's masks, then the area is copied. The trap's destructor syncs, so
// the copy has been processed by the server when this returns.
void present(WindowSurface* w, PixelRect area) {
    if (!w || !w->alive || !w->image) return;
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w->width),
            std::min(area.bottom, w->height)};
    if (area.right <= area.left || area.bottom <= area.top) return;
    Display* d = connection.display;
    if (w->converts) {
        const unsigned long rm = w->visual->red_mask, gm = w->visual->green_mask, bm = w->visual->blue_mask;
        for (int y = area.top; y < area.bottom; ++y) {
            const std::uint32_t* row = w->backing->row(y);
            for (int x = area.left; x < area.right; ++x) {
                const std::uint32_t p = row[x];
                XPutPixel(w->image, x, y,
                          scaleToMask((p >> 16) & 0xFF, rm) | scaleToMask((p >> 8) & 0xFF, gm) |
                              scaleToMask(p & 0xFF, bm));
            }
        }
    }
    ErrorTrap trap(d);
    // send_event False: no completion event is requested for the shared-memory copy.
    if (w->usesShm)
        XShmPutImage(d, w->window, w->gc, w->image, area.left, area.top, area.left, area.top,
                     static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), False);
    else
        XPutImage(d, w->window, w->gc, w->image, area.left, area.top, area.left, area.top,
                  static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
}

// XdndAware holds the version we speak; without the property, sources do not treat the window as a
// drop target.
void setDropAware(WindowSurface* w, bool aware) {
    if (!w || !w->alive) return;
    Display* d = connection.display;
    ErrorTrap trap(d);
    if (aware) {
        const Atom version = kXdndVersion;
        XChangeProperty(d, w->window, connection.atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(d, w->window, connection.atoms.xdndAware);
    }
}

// A surface already marked dead answers without a round trip; otherwise the server is asked under
// a trap whether the id is still valid.
bool stillExists(const WindowSurface* w) {
    if (!w || !w->alive) return false;
    Display* d = connection.display;
    XWindowAttributes attributes{};
    ErrorTrap trap(d);
    const Status found = XGetWindowAttributes(d, w->window, &attributes);
    return trap.finish() && found != 0;
}

// False when the pointer is on another screen or the query raised an error; buttons and modifiers
// are the server's current state.
bool queryPointer(const WindowSurface* w, PixelPoint& where, MouseButtons& buttons) {
    if (!w || !w->alive) return false;
    Display* d = connection.display;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    ErrorTrap trap(d);
    const Bool sameScreen = XQueryPointer(d, w->window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (!trap.finish() || !sameScreen) return false;
    where = {x, y};
    buttons = buttonsFromState(mask);
    return true;
}

// Dispatches only events already pending, never blocking; a nested call from inside a handler
// returns at once.
void pumpEvents() {
    if (!connection.display || connection.pumping) return;
    connection.pumping = true;
    // A handler may close the last window, and with it the connection.
    while (connection.display && XPending(connection.display) > 0) {
        XEvent event;
        XNextEvent(connection.display, &event);
        dispatch(event);
    }
    connection.pumping = false;
}

// Takes the first queued Expose for any window, leaving other events queued.
bool dispatchOnePaint() {
    if (!connection.display) return false;
    XEvent event;
    if (!XCheckTypedEvent(connection.display, Expose, &event)) return false;
    dispatch(event);
    return true;
}

// Counts surfaces in the list, including ones whose X window is already gone.
int openWindowCount() { return static_cast<int>(connection.windows.size()); }

}  // namespace x11
