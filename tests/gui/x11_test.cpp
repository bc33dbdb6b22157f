// The toolkit on a real X server (an Xvfb the test starts on a free display):
// a recording host opens the test editor in its window, XTest drags a fader,
// the window's pixels match the headless rendering; files dropped over XDND
// arrive by name; two plug-in modules show their editors side by side.
// gtest first: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "xvfb_server.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "editor_snapshot.h"
#include "gui_test_support.h"
#include "test_editor.h"
#include "test_effect.h"
#include "x11_platform.h"

using namespace guitest;

namespace {

// Searches PATH the way a shell does: splits on ':', skips empty entries, and returns the first
// candidate that is executable. PATH unset falls back to "/usr/bin:/bin"; nothing found gives an
// empty string. For "/a::/b" the candidates are "/a/name" and "/b/name".
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets an entry after a trailing colon be looked at (it is empty and skipped); the npos
    // check below is what ends the loop.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}


// Each test gets its own Xvfb. DISPLAY is pointed at it for the code under test, while this
// fixture opens a second connection, host, that plays the host application. A missing Xvfb skips
// the test instead of failing it.
class OnXvfb : public testing::Test {
protected:
    void SetUp() override {
        if (!server.start()) GTEST_SKIP() << "Xvfb is not installed";
        // Set before any editor opens, so the toolkit's own connection, found through DISPLAY,
        // reaches this server and not the one the test run was started with.
        setenv("DISPLAY", server.name().c_str(), 1);
        host = XOpenDisplay(server.name().c_str());
        ASSERT_NE(host, nullptr);
        // Empties the recording host's call log so that opcode counts in each test start at zero.
        clearHostCalls();
    }
    void TearDown() override {
        if (host) XCloseDisplay(host);
    }

    // Plays the host's window. override_redirect keeps it where it is put, with no window manager
    // running, and XSync makes sure it exists on the server before its id goes to the editor,
    // which talks to X over another connection.
    Window makeParent(int x, int y, int w, int h) {
        XSetWindowAttributes a{};
        a.background_pixel = 0x202020;
        a.override_redirect = True;  // no window manager: stays where it is put
        const Window parent = XCreateWindow(host, DefaultRootWindow(host), x, y, static_cast<unsigned>(w),
                                            static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                            CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(host, parent);
        XSync(host, False);
        return parent;
    }

    // Runs idle until done() holds, at most for two seconds.
    static bool idleUntil(const std::function<void()>& idle, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // XTest motion events take screen positions, so widget offsets are added to the window's
    // top-left in root coordinates.
    PixelPoint rootOf(Window w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &x, &y, &child);
        return {x, y};
    }

    XvfbServer server;
    Display* host = nullptr;
};

// Fills index with 0 and opt with 0.0f, which no opcode used here needs.
VstIntPtr dispatch(AEffect* a, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
    return a->dispatcher(a, opcode, 0, value, ptr, 0.0f);
}

// A host passes its parent as a pointer-sized value; the X window id is carried that way.
void* asParent(Window w) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)); }

// Files dropped on the widget, as names.
class DropProbe : public Widget {
public:
    // 80 by 60 at the origin is the top-left quarter of the 160 by 120 editor. The widget records
    // every name and the last drop position, and accepts only kind 0, the kind file drops arrive
    // with.
    explicit DropProbe(std::vector<std::string>& sink) : Widget({0, 0, 80, 60}), names(sink) {}
    bool acceptsDrops() const override { return true; }
    bool acceptDrop(const char* const* items, int count, int kind, PixelPoint where) override {
        for (int i = 0; i < count; ++i) names.push_back(items[i]);
        at = where;
        return kind == 0;
    }
    std::vector<std::string>& names;
    PixelPoint at{};
};

}  // namespace

TEST_F(OnXvfb, RecordingHostDragsAFaderAndTheWindowMatchesTheHeadlessPicture) {
    const Window parent = makeParent(30, 40, 200, 150);
    TestEffect effect(recordingHost);
    AEffect* record = effect.getAeffect();
    // Opened in a real parent: the window must get a native handle and have drops enabled.
    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(parent)), 1);
    auto& editor = dynamic_cast<TestEditor&>(*effect.editorObject());
    EditorWindow& window = *editor.getWindow();
    ASSERT_NE(window.getNativeHandle(), 0u);
    EXPECT_TRUE(window.isDropEnabled());
    // Input is sent only once the first paint has happened.
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return !window.isFirstPaintPending(); }));

    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
    const PixelPoint origin = rootOf(static_cast<Window>(window.getNativeHandle()));
    // Level fader: grab point 24, travel 80 pixels, origin at the bottom.
    XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 64, 0);
    XTestFakeButtonEvent(host, 1, True, 0);
    XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 74, 0);
    XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 84, 0);
    XTestFakeButtonEvent(host, 1, False, 0);
    XSync(host, False);
    // The release ends the edit, so the host's endEdit is the sign that the whole drag has been
    // handled.
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); },
                          [&] { return countOpcode(audioMasterEndEdit) == 1; }));

    // A drag reaches the host as beginEdit, one or more automates of the level, then endEdit; the
    // last automate carries the final value, 0.25 at y 84.
    const std::vector<HostCall> edits = hostCallsWithout({audioMasterVersion, audioMasterIdle});
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    for (std::size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate);
        EXPECT_EQ(edits[i].index, kLevel);
    }
    EXPECT_FLOAT_EQ(edits[edits.size() - 2].opt, 0.25f);
    EXPECT_FLOAT_EQ(effect.getParameter(kLevel), 0.25f);

    // Enough idles for the meter to fall from its first paint to the reading (0).
    for (int i = 0; i < 15; ++i) dispatch(record, effEditIdle);
    // Reads back the 160 by 120 editor area exactly as the server shows it.
    XImage* shot = XGetImage(host, static_cast<Window>(window.getNativeHandle()), 0, 0, 160, 120, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);

    // A second effect with the same parameters, opened with no parent, is painted, idled once and
    // rendered headless; its picture must match the real window pixel for pixel.
    TestEffect twin(recordingHost);
    for (VstInt32 i = 0; i < kNumParams; ++i) twin.setParameter(i, effect.getParameter(i));
    dispatch(twin.getAeffect(), effEditOpen);
    auto& twinEditor = dynamic_cast<TestEditor&>(*twin.editorObject());
    twinEditor.getWindow()->paint();
    dispatch(twin.getAeffect(), effEditIdle);
    RgbaImage expected;
    ASSERT_TRUE(renderEditor(twinEditor, expected));
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // Both sides are compared as 0xRRGGBB: the X pixel masked to its low 24 bits and the
            // expected RGBA bytes shifted into the same order, with alpha ignored.
            const unsigned long p = XGetPixel(shot, x, y) & 0xFFFFFF;
            const std::uint8_t* e = &expected.pixels[static_cast<std::size_t>((y * 160 + x) * 4)];
            const unsigned long want = (static_cast<unsigned long>(e[0]) << 16) | (static_cast<unsigned long>(e[1]) << 8) | e[2];
            differing += p != want;
        }
    XDestroyImage(shot);
    EXPECT_EQ(differing, 0);

    dispatch(record, effEditClose);
    // Closing the editor must destroy the toolkit's window; the host's parent is destroyed only
    // after that.
    EXPECT_EQ(x11::openWindowCount(), 0);
    XDestroyWindow(host, parent);
}

TEST_F(OnXvfb, FilesDroppedOverXdndArriveByNameWithLinksResolvedWhereAWidgetTakesThem) {
    namespace fs = std::filesystem;
    // The pid in the name keeps concurrent runs from sharing the directory.
    const fs::path dir = fs::path(testing::TempDir()) / ("marvex_drop_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "take one.wav") << "x";
    std::ofstream(dir / "target.wav") << "x";
    // Dropping the link must deliver the canonical path of its target.
    fs::create_symlink(dir / "target.wav", dir / "link.wav");
    // The list mixes a comment line, a name escaped with %20, a non-file URI and the short "file:"
    // form; only the two local files should come through.
    const std::string uris = "# a comment\r\nfile://" + (dir / "take%20one.wav").string() + "\r\nhttp://example.invalid/x\r\nfile:" +
                             (dir / "link.wav").string() + "\r\n";

    const Window parent = makeParent(0, 0, 200, 150);
    TestEffect effect(recordingHost);
    AEffect* record = effect.getAeffect();
    dispatch(record, effEditOpen, 0, asParent(parent));
    auto& editor = dynamic_cast<TestEditor&>(*effect.editorObject());
    std::vector<std::string> dropped;
    // The probe is added after the editor's own widgets, and hit testing favours the later child.
    auto* probe = new DropProbe(dropped);  // takes files over its top-left quarter
    editor.getWindow()->addChild(probe);
    const auto target = static_cast<Window>(editor.getWindow()->getNativeHandle());
    dispatch(record, effEditIdle);

    // The test plays the drag source.
    const Window source = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(host, "XdndSelection", False);
    const Atom uriList = XInternAtom(host, "text/uri-list", False);
    const Atom status = XInternAtom(host, "XdndStatus", False);
    const Atom finished = XInternAtom(host, "XdndFinished", False);
    const Atom move = XInternAtom(host, "XdndActionMove", False);
    const Atom copy = XInternAtom(host, "XdndActionCopy", False);
    // Owning XdndSelection sends the target's conversion request to this connection, where
    // serveSource answers it.
    XSetSelectionOwner(host, selection, source, CurrentTime);
    // Builds an XDND client message with the source window in l[0]. Enter carries the version in
    // the top byte of l[1] and the first type in l[2]; Position carries packed root coordinates in
    // l[2] and the action in l[4]; Drop carries a time in l[2].
    const auto send = [&](const char* type, long l1, long l2, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(host, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[4] = l4;
        XSendEvent(host, target, False, NoEventMask, &e);
        XSync(host, False);
    };
    XEvent answer{};
    bool gotStatus = false, gotFinished = false;
    int selectionRequests = 0;
    // Gives the editor an idle so that it handles its X events, then drains the host queue: it
    // keeps the latest Status or Finished, and answers each SelectionRequest as a source would, by
    // writing the URI list into the requestor's property and sending SelectionNotify.
    const auto serveSource = [&] {
        dispatch(record, effEditIdle);
        while (XPending(host)) {
            XEvent e;
            XNextEvent(host, &e);
            if (e.type == ClientMessage && e.xclient.message_type == status) {
                gotStatus = true;
                answer = e;
            } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
                gotFinished = true;
                answer = e;
            } else if (e.type == SelectionRequest) {
                ++selectionRequests;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XChangeProperty(host, r.requestor, r.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = r.property;
                reply.xselection.time = r.time;
                XSendEvent(host, r.requestor, False, NoEventMask, &reply);
                XSync(host, False);
            }
        }
    };
    const PixelPoint origin = rootOf(target);
    // Status: (accepted, action) for a position; a source offering a move is answered with a copy.
    const auto position = [&](int x, int y, Atom action) {
        gotStatus = false;
        // Root x goes in the high 16 bits and y in the low ones; with origin (0, 0), the point
        // (40, 30) packs as 40 << 16 | 30 = 2621470.
        send("XdndPosition", 0, ((origin.x + x) << 16) | (origin.y + y), static_cast<long>(action));
        EXPECT_TRUE(idleUntil(serveSource, [&] { return gotStatus; }));
        // Status reports acceptance in bit 0 of l[1] and the granted action in l[4].
        return std::pair{answer.xclient.data.l[1] & 1, static_cast<Atom>(answer.xclient.data.l[4])};
    };
    // Finished: (accepted, action).
    const auto drop = [&] {
        gotFinished = false;
        send("XdndDrop", 0, CurrentTime, 0);
        EXPECT_TRUE(idleUntil(serveSource, [&] { return gotFinished; }));
        // Finished reports acceptance in bit 0 of l[1] and the performed action in l[2].
        return std::pair{answer.xclient.data.l[1] & 1, static_cast<Atom>(answer.xclient.data.l[2])};
    };
    const std::pair<long, Atom> refused{0, 0};

    // Version 5 goes in the top byte of l[1], and the URI list is offered as the first type.
    send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0);
    // (120, 90) lies outside the probe's 80 by 60, and nothing else there takes files.
    EXPECT_EQ(position(120, 90, copy), refused);  // over no widget that takes files
    EXPECT_EQ(position(40, 30, copy), (std::pair<long, Atom>{1, copy}));
    EXPECT_EQ(position(40, 30, move), (std::pair<long, Atom>{1, copy}));
    EXPECT_EQ(drop(), (std::pair<long, Atom>{1, copy}));  // reported as a copy: nothing was moved
    const std::string resolved = fs::canonical(dir / "target.wav").string();
    // Names arrive decoded, in list order, with the link resolved; the comment line and the http
    // URI are dropped.
    EXPECT_EQ(dropped, (std::vector<std::string>{(dir / "take one.wav").string(), resolved}));
    // The position is given in the editor window's coordinates, not the root's.
    EXPECT_EQ(probe->at, (PixelPoint{40, 30}));
    // The data is fetched once, at the drop, and never while positions are being answered.
    EXPECT_EQ(selectionRequests, 1);

    // Dropped where the status said no: refused without reading the files.
    dropped.clear();
    send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0);
    EXPECT_EQ(position(120, 90, copy), refused);
    // After a refused position the drop is refused without a selection request, so the count stays
    // at 1.
    EXPECT_EQ(drop(), refused);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(selectionRequests, 1);

    // Versions 3 and 4 are spoken (their finish carries no result); others are politely refused.
    for (const long version : {2L, 3L, 4L, 6L}) {
        SCOPED_TRACE(version);
        dropped.clear();
        send("XdndEnter", version << 24, static_cast<long>(uriList), 0);
        const bool spoken = version == 3 || version == 4;
        EXPECT_EQ(position(40, 30, copy), spoken ? (std::pair<long, Atom>{1, copy}) : refused);
        // For versions 3 and 4 the finish has no result fields, so it reads as refused even though
        // both names arrive; 2 and 6 get neither acceptance nor files.
        EXPECT_EQ(drop(), refused);
        EXPECT_EQ(dropped.size(), spoken ? 2u : 0u);
    }

    dispatch(record, effEditClose);
    XDestroyWindow(host, source);
    XDestroyWindow(host, parent);
    fs::remove_all(dir);
}

// Plays the host that closes the editor or the effect from inside one of the
// callbacks of a drag that XTest makes in a real window.
TEST_F(OnXvfb, TheHostMayCloseTheEditorOrTheEffectFromInsideTheCallbacksOfARealDrag) {
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
    // sleep returns at once, so the test is not slowed by waiting.
    struct FarClock : IdleClock {  // every drag step gives the host its idle
        std::uint32_t t = 0;
        std::uint32_t now() override { return t += 1000; }
        void sleep(std::uint32_t) override {}
    };
    const Window parent = makeParent(30, 40, 200, 150);
    // Eight runs, each closing the editor or the whole effect at one of four host callbacks, with
    // a fresh effect every time.
    for (const VstInt32 request : {effEditClose, effClose}) {
        for (const VstInt32 trigger : {audioMasterBeginEdit, audioMasterAutomate, audioMasterIdle, audioMasterEndEdit}) {
            SCOPED_TRACE("request " + std::to_string(request) + " at callback " + std::to_string(trigger));
            clearHostCalls();
            auto* effect = new TestEffect(recordingHost);  // an effClose deletes it
            AEffect* record = effect->getAeffect();
            ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(parent)), 1);
            auto& editor = dynamic_cast<TestEditor&>(*effect->editorObject());
            FarClock clock;
            editor.setIdleClock(&clock);
            EditorWindow& window = *editor.getWindow();
            ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return !window.isFirstPaintPending(); }));
            const PixelPoint origin = rootOf(static_cast<Window>(window.getNativeHandle()));
            // Arms the recording host to send request to record once it receives trigger; closed
            // and callsAtClose let the test check afterwards.
            hostCloser() = HostCloser{trigger, request, record};
            XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 64, 0);
            XTestFakeButtonEvent(host, 1, True, 0);
            XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 74, 0);
            XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 84, 0);
            XTestFakeButtonEvent(host, 1, False, 0);
            XSync(host, False);
            // The idle pumps the window's events, and the host closes in their handling.
            EXPECT_TRUE(idleUntil([&] { if (!hostCloser().closed) dispatch(record, effEditIdle); },
                                  [&] { return hostCloser().closed; }));
            // Whatever the moment of the close, the host sees exactly one beginEdit and one
            // endEdit.
            EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
            EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
            EXPECT_EQ(hostCalls(hostCloser().callsAtClose).size(), 0u) << "a call after the close";
            EXPECT_EQ(x11::openWindowCount(), 0);
            const bool effectClosed = hostCloser().effectGone();
            hostCloser() = HostCloser{};
            // Only the editor was closed: the effect still exists and is closed here, which frees
            // it.
            if (!effectClosed) {
                dispatch(record, effEditIdle);  // what X still has for the closed window goes nowhere
                dispatch(record, effClose);
            }
        }
    }
    XDestroyWindow(host, parent);
}

TEST_F(OnXvfb, OpeningAgainInAnotherParentOrAfterTheParentDiedShowsAWorkingWindowThere) {
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
    TestEffect effect(recordingHost);
    AEffect* record = effect.getAeffect();
    auto& editor = dynamic_cast<TestEditor&>(*effect.editorObject());
    // The editor shows in parent: our window is its child, painted, and a click on the switch reaches the host.
    const auto expectWorkingIn = [&](Window parent) {
        const auto native = static_cast<Window>(editor.getWindow()->getNativeHandle());
        ASSERT_NE(native, 0u);
        Window root = 0, parentOfNative = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_NE(XQueryTree(host, native, &root, &parentOfNative, &children, &count), 0);
        // XQueryTree returns the children array for the caller to free.
        if (children) XFree(children);
        EXPECT_EQ(parentOfNative, parent);
        EXPECT_EQ(x11::openWindowCount(), 1);
        ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); },
                              [&] { return !editor.getWindow()->isFirstPaintPending(); }));
        clearHostCalls();
        const float before = effect.getParameter(kSwitch);
        const PixelPoint origin = rootOf(native);
        XTestFakeMotionEvent(host, -1, origin.x + 65, origin.y + 45, 0);
        XTestFakeButtonEvent(host, 1, True, 0);
        XTestFakeButtonEvent(host, 1, False, 0);
        XSync(host, False);
        EXPECT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return countOpcode(audioMasterAutomate) == 1; }));
        EXPECT_NE(effect.getParameter(kSwitch), before);
    };
    const Window first = makeParent(0, 0, 200, 150);
    const Window second = makeParent(220, 0, 200, 150);
    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(first)), 1);
    expectWorkingIn(first);
    const NativeWindow kept = editor.getWindow()->getNativeHandle();
    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(first)), 1);  // the same parent: the same window
    EXPECT_EQ(editor.getWindow()->getNativeHandle(), kept);

    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(second)), 1);  // no close in between
    expectWorkingIn(second);

    XDestroyWindow(host, second);  // our window goes with it; X has not told the editor yet
    XSync(host, False);
    const Window third = makeParent(0, 200, 200, 150);
    // The editor has not yet seen the destruction, yet opening in a third parent must still give a
    // working window there.
    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(third)), 1);
    expectWorkingIn(third);

    dispatch(record, effEditClose);
    EXPECT_EQ(x11::openWindowCount(), 0);
    XDestroyWindow(host, first);
    XDestroyWindow(host, third);
}

TEST_F(OnXvfb, TheWheelMovesAFaderAndADoubleClickResetsIt) {
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
    const Window parent = makeParent(30, 40, 200, 150);
    TestEffect effect(recordingHost);
    AEffect* record = effect.getAeffect();
    ASSERT_EQ(dispatch(record, effEditOpen, 0, asParent(parent)), 1);
    EditorWindow& window = *dynamic_cast<TestEditor&>(*effect.editorObject()).getWindow();
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return !window.isFirstPaintPending(); }));
    const PixelPoint origin = rootOf(static_cast<Window>(window.getNativeHandle()));
    const auto clickButton = [&](unsigned button) {
        XTestFakeButtonEvent(host, button, True, 0);
        XTestFakeButtonEvent(host, button, False, 0);
    };

    // Over the level fader (0.75): two notches up, then one down with Shift.
    XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 64, 0);
    // X reports the wheel as buttons 4 (up) and 5 (down). Each notch is its own edit: up moves by
    // 0.02, and with Shift down by 0.002, so 0.75 + 0.04 - 0.002 = 0.788 across three begin,
    // automate, end triples.
    clickButton(4);
    clickButton(4);
    const KeyCode shift = XKeysymToKeycode(host, XK_Shift_L);
    ASSERT_NE(shift, 0);
    XTestFakeKeyEvent(host, shift, True, 0);
    clickButton(5);
    XTestFakeKeyEvent(host, shift, False, 0);
    XSync(host, False);
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return countOpcode(audioMasterEndEdit) == 3; }));
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 3);
    EXPECT_EQ(countOpcode(audioMasterAutomate), 3);
    EXPECT_NEAR(effect.getParameter(kLevel), 0.75f + 0.04f - 0.002f, 1e-6f);

    // A double-click: the first click takes the fader to the pointer, the second resets it.
    clearHostCalls();
    XTestFakeMotionEvent(host, -1, origin.x + 30, origin.y + 84, 0);
    clickButton(1);
    clickButton(1);
    XSync(host, False);
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return countOpcode(audioMasterAutomate) == 2; }));
    const std::vector<HostCall> edits = hostCallsWithout({audioMasterVersion, audioMasterIdle});
    // The first click is a full edit moving to 0.25 at y 84; the second resets to 0.75 with a bare
    // automate and no begin or end.
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0].opcode, audioMasterBeginEdit);
    EXPECT_FLOAT_EQ(edits[1].opt, 0.25f);
    EXPECT_EQ(edits[2].opcode, audioMasterEndEdit);
    EXPECT_EQ(edits[3].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(edits[3].opt, 0.75f);
    EXPECT_FLOAT_EQ(effect.getParameter(kLevel), 0.75f);

    dispatch(record, effEditClose);
    XDestroyWindow(host, parent);
}

TEST_F(OnXvfb, TheHostDestroyingItsWindowFirstIsHarmless) {
    const Window parent = makeParent(0, 0, 200, 150);
    TestEffect effect(recordingHost);
    AEffect* record = effect.getAeffect();
    dispatch(record, effEditOpen, 0, asParent(parent));
    auto& editor = dynamic_cast<TestEditor&>(*effect.editorObject());
    dispatch(record, effEditIdle);
    XDestroyWindow(host, parent);  // our child goes with it
    XSync(host, False);
    // A change from the host after the window died; the idles must notice the close and not reach
    // X.
    record->setParameter(record, kPan, 0.7f);
    ASSERT_TRUE(idleUntil([&] { dispatch(record, effEditIdle); }, [&] { return !editor.getWindow()->isOpen(); }));
    editor.redrawWindow();  // draws into the surface; nothing reaches X
    dispatch(record, effEditClose);
    // A parent that is no window at all: no native window, no X error.
    dispatch(record, effEditOpen, 0, asParent(0x7FFFFF));
    EXPECT_EQ(editor.getWindow()->getNativeHandle(), 0u);
    dispatch(record, effEditClose);
}

TEST_F(OnXvfb, TwoPluginModulesShowTheirEditorsAtTheSameTimeAndExportOnlyTheirEntries) {
    namespace fs = std::filesystem;
    // dlopen gives the same handle for a path already loaded, so a copy under another name is
    // needed for a second, separate instance.
    const fs::path copy = fs::path(testing::TempDir()) / ("marvex_gui_testplug_" + std::to_string(getpid()) + ".so");
    fs::copy_file(TEST_PLUGIN_PATH, copy, fs::copy_options::overwrite_existing);
    const std::string modulePaths[2] = {TEST_PLUGIN_PATH, copy.string()};
    void* modules[2] = {};
    AEffect* effects[2] = {};
    Window parents[2] = {};
    for (int m = 0; m < 2; ++m) {
        // RTLD_LOCAL keeps each module's symbols out of the global scope, so the two copies cannot
        // bind to each other's code.
        modules[m] = dlopen(modulePaths[m].c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(modules[m], nullptr) << dlerror();
        ASSERT_NE(dlsym(modules[m], "main"), nullptr);
        EXPECT_EQ(dlsym(modules[m], "_ZN10SkinBitmap7releaseEv"), nullptr);  // the toolkit stays hidden
        EXPECT_EQ(dlsym(modules[m], "_Z16findSkinResourcej"), nullptr);
        using Entry = AEffect* (*)(audioMasterCallback);
        // The entry takes the host callback and returns the effect, as a host would call it.
        auto entry = reinterpret_cast<Entry>(dlsym(modules[m], "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effects[m] = entry(recordingHost);
        ASSERT_NE(effects[m], nullptr);
        EXPECT_TRUE(effects[m]->flags & effFlagsHasEditor);
        parents[m] = makeParent(m * 220, 0, 200, 150);
        ERect* rect = nullptr;
        dispatch(effects[m], effEditGetRect, 0, &rect);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right, 160);
        EXPECT_EQ(dispatch(effects[m], effEditOpen, 0, asParent(parents[m])), 1);
    }
    // Each module has its own connection: idling one paints only its own window.
    for (int m = 0; m < 2; ++m) {
        // Painted means that parents[m] has exactly one child and that its top-left pixel is the
        // expected frame colour.
        const auto painted = [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(host, parents[m], &root, &parent, &children, &count);
            if (count != 1) {
                if (children) XFree(children);
                return false;
            }
            XImage* corner = XGetImage(host, children[0], 0, 0, 1, 1, AllPlanes, ZPixmap);
            XFree(children);
            const bool framed = corner && (XGetPixel(corner, 0, 0) & 0xFFFFFF) == 0xA0AABE;
            if (corner) XDestroyImage(corner);
            return framed;
        };
        // Only module m is idled, so its window can be painted only through its own connection.
        EXPECT_TRUE(idleUntil([&] { dispatch(effects[m], effEditIdle); }, painted)) << m;
    }
    for (int cycle = 0; cycle < 20; ++cycle) {  // reopen under X without leaking windows
        dispatch(effects[0], effEditClose);
        dispatch(effects[0], effEditOpen, 0, asParent(parents[0]));
        dispatch(effects[0], effEditIdle);
    }
    // Each editor and effect is closed before its module is unloaded, and the parent window is
    // destroyed last.
    for (int m = 0; m < 2; ++m) {
        dispatch(effects[m], effEditClose);
        dispatch(effects[m], effClose);
        dlclose(modules[m]);
        XDestroyWindow(host, parents[m]);
    }
    fs::remove(copy);

    // The module's dynamic symbol table holds the two entry points and nothing of the toolkit.
    const std::string nm = findProgram("nm");
    // Without nm the symbol check is skipped and the test still passes.
    if (nm.empty()) return;
    // -D lists the dynamic symbol table, and --defined-only leaves out what the module imports.
    const std::string command = nm + " -D --defined-only " + std::string(TEST_PLUGIN_PATH);
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string symbols;
    char line[512];
    while (fgets(line, sizeof line, out)) symbols += line;
    pclose(out);
    // The leading space anchors the match at the start of nm's name column.
    EXPECT_NE(symbols.find(" VSTPluginMain"), std::string::npos);
    EXPECT_NE(symbols.find(" main"), std::string::npos);
    // A plain substring search, so any exported symbol whose mangled name contains one of these
    // class names counts as a leak.
    for (const char* hidden : {"SkinBitmap", "EditorWindow", "Canvas", "Fader", "GuiEditor", "EffectBase"})
        EXPECT_EQ(symbols.find(hidden), std::string::npos) << hidden;
}
