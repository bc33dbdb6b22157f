// Checks every plug-in editor the same way: its size, controls that show the
// effect's values, changes that reach the host and every twin control,
// reopening, parameter changes racing with open and close, and a real X
// window driven by XTest.
// gtest first: the X headers define macros (None, Bool) that clash with it.
// The Windows build runs all but the X window test (its own window tests
// live in tests/windows).
#include "editor_common_test.h"
#if !defined(_WIN32)
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "editor_window.h"
#include "skin_bitmap.h"
#if !defined(_WIN32)
#include "x11_platform.h"
#include "xvfb_server.h"
#endif

using namespace edtest;

namespace {

struct ControlShape {
    std::string kind;
    std::int32_t tag;
    PixelRect bounds;
    bool listens;
    bool operator==(const ControlShape&) const = default;
};

std::vector<ControlShape> shapesOf(const SkinnedEditor& editor) {
    std::vector<ControlShape> out;
    for (std::size_t i = 0; i < editor.controlCount(); ++i) {
        const ValueControl* c = editor.control(i);
        if (!c) {
            out.push_back({"missing", -1, {}, false});
            continue;
        }
        out.push_back({typeid(*c).name(), c->getTag(), c->getBounds(), c->getListener() != nullptr});
    }
    return out;
}

}  // namespace

// Asks for the editor rectangle twice: once before opening (pass 0) and once after opening
// headless (pass 1). Each time the rectangle must start at 0,0 and have the case's width and
// height. After that, the window's backing surface must have the same size. The background bitmap
// must match the size only if it is loaded, so a skin still being drawn skips just that check.
TEST_P(EditorCommon, ReportsTheEditorFlagAndTheBackgroundsSizeBeforeAndAfterOpening) {
    const EditorCase& c = GetParam();
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
    for (int pass = 0; pass < 2; ++pass) {
        ERect* rect = nullptr;
        ASSERT_EQ(dispatch(*effect, effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, c.height);
        EXPECT_EQ(rect->right, c.width);
        if (pass == 0) openHeadless(*effect);
    }
    SkinnedEditor& editor = editorOf(*effect);
    EXPECT_EQ(editor.getWindow()->backingSurface()->width(), c.width);
    EXPECT_EQ(editor.getWindow()->backingSurface()->height(), c.height);
    const SkinBitmap* background = editor.bitmap(editor.getLayout().frame.background);
    ASSERT_NE(background, nullptr);
    if (background->isLoaded()) {
        EXPECT_EQ(background->getWidth(), c.width);
        EXPECT_EQ(background->getHeight(), c.height);
    }
}

// The child count equal to controlCount() means every control was added to the window. Each
// control is compared with the parameter named by its spec's source, not its tag, because a
// read-out fader's tag is not a parameter. For every program, setting it must request a refresh,
// and a single idle must clear that request.
TEST_P(EditorCommon, EveryControlShowsTheEffectsValueAfterOpenAndAfterEachProgram) {
    SkinnedEditor& editor = openHeadless(*effect);
    ASSERT_EQ(editor.getWindow()->getChildCount(), static_cast<std::int32_t>(editor.controlCount()));
    const auto check = [&](const std::string& when) {
        for (std::size_t i = 0; i < editor.controlCount(); ++i) {
            const ValueControl* c = editor.control(i);
            ASSERT_NE(c, nullptr) << "control " << i;
            EXPECT_FLOAT_EQ(c->getValue(), effect->getParameter(editor.getLayout().controls[i].source))
                << when << ": control " << i;
        }
    };
    check("after open");
    for (VstInt32 p = 0; p < effect->getAeffect()->numPrograms; ++p) {
        dispatch(*effect, effSetProgram, 0, p);
        check("program " + std::to_string(p));
        EXPECT_TRUE(editor.isRefreshRequested());
        dispatch(*effect, effEditIdle);
        EXPECT_FALSE(editor.isRefreshRequested());
    }
}

// containsInclusive is used on both corners, so a control may end exactly on the window edge: with
// width 438, a rect.right of 438 passes. Zero-width or zero-height rectangles fail.
TEST_P(EditorCommon, ControlsLieInTheWindowAndMatchTheSizesOfTheirBitmaps) {
    const EditorCase& c = GetParam();
    SkinnedEditor& editor = openHeadless(*effect);
    const PixelRect window{0, 0, c.width, c.height};
    for (std::size_t i = 0; i < editor.controlCount(); ++i) {
        const ControlSpec& s = editor.getLayout().controls[i];
        EXPECT_TRUE(window.containsInclusive({s.rect.left, s.rect.top}) &&
                    window.containsInclusive({s.rect.right, s.rect.bottom}))
            << "control " << i;
        EXPECT_GT(s.rect.width(), 0) << "control " << i;
        EXPECT_GT(s.rect.height(), 0) << "control " << i;
        // The picture the rectangle is cut to; a skin still being drawn may lack it.
        const SkinBitmap* picture = nullptr;
        // A toggle's bitmap holds its two states stacked, so its rectangle is half the bitmap's
        // height: a 40-row bitmap gives a 20-row control. A meter is sized by bitmap2, and a
        // display has no picture.
        int heightDivisor = 1;
        switch (s.kind) {
            case ControlKind::Toggle: picture = editor.bitmap(s.bitmap); heightDivisor = 2; break;
            case ControlKind::VerticalFader:
            case ControlKind::HorizontalFader: picture = editor.bitmap(s.bitmap); break;
            case ControlKind::Meter: picture = editor.bitmap(s.bitmap2); break;
            case ControlKind::Display: break;
        }
        // Every kind but Display must name a bitmap the editor knows. Only the loading of its
        // pixels may be missing.
        if (s.kind != ControlKind::Display) {
            ASSERT_NE(picture, nullptr) << "control " << i;
        }
        if (!picture || !picture->isLoaded()) continue;
        EXPECT_EQ(s.rect.width(), picture->getWidth()) << "control " << i;
        EXPECT_EQ(s.rect.height(), picture->getHeight() / heightDivisor) << "control " << i;
    }
}

// Displays and meters must carry kNoParameter, and toggles must always set a parameter. After the
// loop, both kNoParameter and numParams (one past the last index) must be refused by
// setsParameter.
TEST_P(EditorCommon, ControlsThatSetNoParameterCarryNoParameterTag) {
    SkinnedEditor& editor = openHeadless(*effect);
    for (std::size_t i = 0; i < editor.controlCount(); ++i) {
        const ControlSpec& s = editor.getLayout().controls[i];
        switch (s.kind) {
            case ControlKind::Display:
            case ControlKind::Meter: EXPECT_EQ(s.tag, kNoParameter) << "control " << i; break;
            case ControlKind::Toggle: EXPECT_TRUE(editor.setsParameter(s.tag)) << "control " << i; break;
            case ControlKind::VerticalFader:
            case ControlKind::HorizontalFader:
                // A read-out fader's tag is the reading it shows, never a parameter.
                EXPECT_NE(editor.setsParameter(s.tag), s.live) << "control " << i;
                break;
        }
    }
    EXPECT_FALSE(editor.setsParameter(kNoParameter));
    EXPECT_FALSE(editor.setsParameter(effect->getAeffect()->numParams));
}

// Drives each fader and toggle the way a drag or click reports it. A parameter-setting control
// must cause exactly one automate call carrying its tag and value. It must also refresh every
// control whose follows mask has that parameter's bit. Displays and meters must have no listener
// at all.
TEST_P(EditorCommon, AControlChangeReachesTheHostAndEveryControlOfItsParameter) {
    SkinnedEditor& editor = openHeadless(*effect);
    const VstInt32 numParams = effect->getAeffect()->numParams;
    for (std::size_t i = 0; i < editor.controlCount(); ++i) {
        const ControlSpec& s = editor.getLayout().controls[i];
        if (s.kind == ControlKind::Display || s.kind == ControlKind::Meter) {
            EXPECT_EQ(editor.control(i)->getListener(), nullptr) << "control " << i;
            continue;
        }
        std::vector<float> before;
        // Snapshot of every parameter, so the read-out branch can prove that none of them moved.
        for (VstInt32 k = 0; k < numParams; ++k) before.push_back(effect->getParameter(k));
        // Toggles are flipped so the change is real: a value of 0 becomes 1, anything else becomes
        // 0. Faders get a value that differs for each position, e.g. control 3 gets 0.31 + 0.06 =
        // 0.37.
        const float v = s.kind == ControlKind::Toggle ? (editor.control(i)->getValue() != 0.0f ? 0.0f : 1.0f)
                                                      : 0.31f + 0.02f * static_cast<float>(i);
        // Cleared so that callsOf sees only the calls caused by this one change.
        clearHostCalls();
        changeControl(editor, i, v);
        const auto automations = callsOf(audioMasterAutomate);
        if (editor.setsParameter(s.tag)) {
            ASSERT_EQ(automations.size(), 1u) << "control " << i;
            EXPECT_EQ(automations[0].index, s.tag);
            EXPECT_FLOAT_EQ(automations[0].opt, v);
            for (std::size_t j = 0; j < editor.controlCount(); ++j) {
                // follows is a bit mask over parameters. Every control with the changed
                // parameter's bit, such as a twin fader, must now show its own source value.
                if (editor.getLayout().controls[j].follows & parameterBit(s.tag)) {
                    EXPECT_FLOAT_EQ(editor.control(j)->getValue(),
                                    effect->getParameter(editor.getLayout().controls[j].source))
                        << "control " << j << " after control " << i;
                }
            }
        } else {
            // A read-out fader: nothing reaches the effect or the host.
            EXPECT_TRUE(automations.empty()) << "control " << i;
            // Exact equality is deliberate: nothing was written, so every value must be
            // bit-identical to the snapshot.
            for (VstInt32 k = 0; k < numParams; ++k) EXPECT_EQ(effect->getParameter(k), before[k]) << k;
        }
    }
}

// Closing twice must leave the editor with no window, no controls and no bitmaps. The parameters
// are then changed while it is closed. Reopening must rebuild the same controls, and each control
// must show the new values.
TEST_P(EditorCommon, ReopeningGivesTheSameControlsWithTheValuesSetWhileClosed) {
    SkinnedEditor& editor = openHeadless(*effect);
    const std::vector<ControlShape> shapes = shapesOf(editor);
    dispatch(*effect, effEditClose);
    dispatch(*effect, effEditClose);  // a second close is harmless
    EXPECT_EQ(editor.getWindow(), nullptr);
    for (std::size_t i = 0; i < editor.controlCount(); ++i) EXPECT_EQ(editor.control(i), nullptr);
    for (std::int32_t b : editor.bitmapNumbers()) EXPECT_EQ(editor.bitmap(b), nullptr) << b;

    AEffect* record = effect->getAeffect();
    dispatch(*effect, effSetProgram, 0, record->numPrograms - 1);
    // Each index gets its own value, e.g. 0.9, 0.85 and 0.8 for k = 0, 1 and 2. The last program
    // is selected first, so these writes come after the program change.
    for (VstInt32 k = 0; k < record->numParams; ++k) record->setParameter(record, k, 0.9f - 0.05f * static_cast<float>(k));
    dispatch(*effect, effEditIdle);
    EXPECT_FALSE(editor.isRefreshRequested());  // closed: nothing to redraw

    openHeadless(*effect);
    // Same shapes means the same dynamic type, tag, bounds and listener presence at every
    // position.
    EXPECT_EQ(shapesOf(editor), shapes);
    for (std::int32_t b : editor.bitmapNumbers()) EXPECT_NE(editor.bitmap(b), nullptr) << b;
    for (std::size_t i = 0; i < editor.controlCount(); ++i)
        EXPECT_FLOAT_EQ(editor.control(i)->getValue(), effect->getParameter(editor.getLayout().controls[i].source))
            << "control " << i;
}

// A second thread cycles setParameter over all indices, with values n % 101 / 100 running from 0
// to 1 in steps of 0.01. Meanwhile the main thread opens, idles and closes the editor 100 times.
// The test checks only that every open returns 1 and that the run finishes. The modulo requires
// numParams to be nonzero.
TEST_P(EditorCommon, HostAutomationOnAnotherThreadRacesSafelyWithOpenAndClose) {
    AEffect* record = effect->getAeffect();
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int n = 0; !stop.load(); ++n)
            record->setParameter(record, n % record->numParams, static_cast<float>(n % 101) / 100.0f);
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(dispatch(*effect, effEditOpen), 1);
        dispatch(*effect, effEditIdle);
        dispatch(*effect, effEditClose);
    }
    // The flag must be set before join, or the loop never ends and join blocks forever.
    stop = true;
    automation.join();
}

// Covers each pairing of request (close the editor, or close the effect) with the callback it is
// sent from. Each pairing needs a fresh effect because effClose deletes it. The checks are that
// the close happened, that beginEdit and endEdit stay balanced, and that no host call follows the
// close.
TEST_P(EditorCommon, TheHostMayCloseTheEditorOrTheEffectFromInsideAnyCallbackOfADragOrAClick) {
    const EditorCase& c = GetParam();
    // now() jumps by 1000 on every read and sleep returns at once, so the test never waits.
    struct FarClock : IdleClock {  // every drag step gives the host its idle
        std::uint32_t t = 0;
        std::uint32_t now() override { return t += 1000; }
        void sleep(std::uint32_t) override {}
    };
    for (const VstInt32 request : {effEditClose, effClose}) {
        for (const VstInt32 trigger : {audioMasterBeginEdit, audioMasterAutomate, audioMasterIdle, audioMasterEndEdit}) {
            SCOPED_TRACE("request " + std::to_string(request) + " at callback " + std::to_string(trigger));
            clearHostCalls();
            // Released from the unique_ptr. It is freed either by the effClose the host sends or
            // by the one at the end of the loop body.
            EffectBase* subject = c.make().release();  // an effClose deletes it
            SkinnedEditor& editor = openHeadless(*subject);
            FarClock clock;
            editor.setIdleClock(&clock);
            // Sets the recording host to send the request, for this effect's record, when the
            // trigger callback arrives. The fields are reset to empty after each pairing.
            hostCloser() = {trigger, request, subject->getAeffect()};
            // Once closed, nothing of the editor (or the effect) may be touched.
            const auto window = [&]() -> EditorWindow* {
                // After effClose the effect and its editor are gone, so null stops the remaining
                // steps. After effEditClose, getWindow() itself returns null, as the reopen test
                // shows.
                if (hostCloser().closed && request == effClose) return nullptr;
                return editor.getWindow();
            };
            // A full drag from one pixel above the bottom to the top, then a click on the mono
            // switch. Together they pass through beginEdit, automate, idle and endEdit.
            const PixelRect r = editor.getLayout().controls[c.dragFader].rect;
            const int x = (r.left + r.right) / 2;
            window()->pointerDown({x, r.bottom - 1}, kMouseLeft);
            if (window()) window()->pointerMoved({x, r.top}, kMouseLeft);
            if (window()) window()->pointerUp({x, r.top}, 0);
            if (window()) click(editor, c.monoSwitch);
            EXPECT_TRUE(hostCloser().closed);
            // The counts must stay equal even when the close cuts a gesture short.
            EXPECT_EQ(callsOf(audioMasterBeginEdit).size(), callsOf(audioMasterEndEdit).size());
            // hostCalls(from) lists only the calls made from the log position recorded at the
            // close onward.
            EXPECT_EQ(hostCalls(hostCloser().callsAtClose).size(), 0u) << "a call after the close";
            // Taken before the reset, which clears closed.
            const bool effectClosed = request == effClose && hostCloser().closed;
            hostCloser() = {};
            // If the effect is still alive, it is closed here so that it gets deleted.
            if (!effectClosed) dispatch(*subject, effClose);
        }
    }
}

#if !defined(_WIN32)
namespace {

// Holds the test's X connection without owning it. It creates the parent window and fakes pointer,
// button and wheel input through XTest.
class RealWindow {
public:
    explicit RealWindow(Display* d) : host(d) {}

    // Placed at 20,20 on the root window, then mapped, raised and synced, so the window exists on
    // the server before the editor is opened inside it.
    Window makeParent(int w, int h) {
        XSetWindowAttributes a{};
        a.background_pixel = 0x202020;
        a.override_redirect = True;  // no window manager: stays where it is put
        const Window parent =
            XCreateWindow(host, DefaultRootWindow(host), 20, 20, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(host, parent);
        XSync(host, False);
        return parent;
    }

    // Gives the root-window position of w's origin. Control rectangles are offset by it to get the
    // screen coordinates that XTest expects.
    PixelPoint rootOf(Window w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // Screen -1 means the current screen. The motion is not flushed until the next sync in
    // button() or wheel().
    void moveTo(PixelPoint p) { XTestFakeMotionEvent(host, -1, p.x, p.y, 0); }
    // Press or release of button 1, synced so the event has reached the server before the idle
    // loop polls for it.
    void button(bool down) {
        XTestFakeButtonEvent(host, 1, down ? True : False, 0);
        XSync(host, False);
    }
    // One notch: button 4 turns the wheel up, 5 down.
    void wheel(unsigned notch) {
        XTestFakeButtonEvent(host, notch, True, 0);
        XTestFakeButtonEvent(host, notch, False, 0);
        XSync(host, False);
    }

private:
    Display* host;
};

// Runs idle until done() holds, at most for three seconds.
bool idleUntil(EffectBase& effect, const std::function<bool()>& done) {
    // done() is checked after each idle, with a 2 ms sleep in between. Returning false on timeout
    // lets the caller's ASSERT fail instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        dispatch(effect, effEditIdle);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

// Starts Xvfb, or skips the test if it is missing, and opens the editor inside a real parent
// window. It checks the native window's size and parent. It then drives a drag, a click, a wheel
// notch and a double-click through XTest, and finally compares the screen pixels with the backing
// surface.
TEST_P(EditorCommon, InARealWindowAFaderDragAndAMonoClickReachTheHostAndTheEffect) {
    const EditorCase& c = GetParam();
    XvfbServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb is not installed";
    // Set so that the editor's own X connection opens on the same server.
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* host = XOpenDisplay(server.name().c_str());
    ASSERT_NE(host, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(host, &event, &error, &major, &minor));
    RealWindow x(host);
    const Window parent = x.makeParent(c.width + 40, c.height + 40);

    // The parent window's id is passed as the ptr argument through an integer cast.
    ASSERT_EQ(dispatch(*effect, effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);
    SkinnedEditor& editor = editorOf(*effect);
    EditorWindow& window = *editor.getWindow();
    const auto native = static_cast<Window>(window.getNativeHandle());
    ASSERT_NE(native, 0u);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(host, native, &attributes), 0);
    EXPECT_EQ(attributes.width, c.width);
    EXPECT_EQ(attributes.height, c.height);
    // XQueryTree allocates the child list, which is freed at once; only the parent is compared.
    Window root = 0, parentOfNative = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(host, native, &root, &parentOfNative, &children, &count), 0);
    if (children) XFree(children);
    EXPECT_EQ(parentOfNative, parent);
    // Input is sent only after the first paint has gone out.
    ASSERT_TRUE(idleUntil(*effect, [&] { return !window.isFirstPaintPending(); }));

    // The fader, from its bottom end to its top end.
    const ControlSpec& fader = editor.getLayout().controls[c.dragFader];
    ASSERT_EQ(fader.kind, ControlKind::VerticalFader);
    ASSERT_TRUE(fader.style & FaderOriginBottom);
    const PixelPoint origin = x.rootOf(native);
    const int cx = origin.x + (fader.rect.left + fader.rect.right) / 2;
    clearHostCalls();
    // Starts one pixel above the bottom edge. It then climbs in 10-pixel steps and ends exactly on
    // the top edge. For example, with top 100 and bottom 300 it moves to 289, 279, … 109, then
    // 100.
    x.moveTo({cx, origin.y + fader.rect.bottom - 1});
    x.button(true);
    for (int y = fader.rect.bottom - 11; y > fader.rect.top; y -= 10) x.moveTo({cx, origin.y + y});
    x.moveTo({cx, origin.y + fader.rect.top});
    x.button(false);
    ASSERT_TRUE(idleUntil(*effect, [] { return !callsOf(audioMasterEndEdit).empty(); }));
    const std::vector<HostCall> edits = hostCalls();
    // At least beginEdit, two automates (at 0 and at 1) and endEdit.
    ASSERT_GE(edits.size(), 4u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.front().index, fader.tag);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    EXPECT_EQ(edits.back().index, fader.tag);
    for (std::size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate);
        EXPECT_EQ(edits[i].index, fader.tag);
    }
    // With the origin at the bottom, the bottom row gives 0 and the top row gives 1.
    EXPECT_FLOAT_EQ(edits[1].opt, 0.0f);
    EXPECT_FLOAT_EQ(edits[edits.size() - 2].opt, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(fader.tag), 1.0f);
    EXPECT_FLOAT_EQ(editor.control(c.dragFader)->getValue(), 1.0f);

    // MONO, off to on.
    const ControlSpec& mono = editor.getLayout().controls[c.monoSwitch];
    ASSERT_EQ(mono.kind, ControlKind::Toggle);
    ASSERT_FLOAT_EQ(effect->getParameter(mono.tag), 0.0f);
    clearHostCalls();
    x.moveTo({origin.x + (mono.rect.left + mono.rect.right) / 2, origin.y + (mono.rect.top + mono.rect.bottom) / 2});
    x.button(true);
    x.button(false);
    ASSERT_TRUE(idleUntil(*effect, [] { return !callsOf(audioMasterAutomate).empty(); }));
    const auto automations = callsOf(audioMasterAutomate);
    ASSERT_EQ(automations.size(), 1u);
    EXPECT_EQ(automations[0].index, mono.tag);
    EXPECT_FLOAT_EQ(automations[0].opt, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(mono.tag), 1.0f);
    EXPECT_FLOAT_EQ(editor.control(c.monoSwitch)->getValue(), 1.0f);
    // The click brings one automate call with no beginEdit or endEdit around it.
    EXPECT_TRUE(callsOf(audioMasterBeginEdit).empty());  // a click is no gesture

    // One wheel notch down from the top, reported like a drag; then a
    // double-click: the first click takes the fader to the pointer, the
    // second resets it to its default.
    clearHostCalls();
    // The pointer goes a quarter of the height above the bottom. Button 5 is one notch down. From
    // 1.0 after the drag, this reports 0.98 as beginEdit, automate, endEdit: three calls.
    x.moveTo({cx, origin.y + fader.rect.bottom - fader.rect.height() / 4});
    x.wheel(5);
    ASSERT_TRUE(idleUntil(*effect, [] { return !callsOf(audioMasterEndEdit).empty(); }));
    ASSERT_EQ(hostCalls().size(), 3u);
    EXPECT_EQ(hostCalls()[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(hostCalls()[1].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(hostCalls()[1].opt, 0.98f);
    clearHostCalls();
    // Two clicks at the same spot. The first moves the fader to the pointer inside a drag gesture.
    // The second resets it to its default, so exactly two automates are expected.
    x.button(true);
    x.button(false);
    x.button(true);
    x.button(false);
    ASSERT_TRUE(idleUntil(*effect, [] { return callsOf(audioMasterAutomate).size() == 2; }));
    EXPECT_EQ(callsOf(audioMasterBeginEdit).size(), 1u);  // the first click's drag only
    EXPECT_EQ(hostCalls().back().opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(hostCalls().back().opt, editor.control(c.dragFader)->getDefaultValue());

    // What the window shows on the screen is what the controls drew.
    for (int i = 0; i < 5; ++i) dispatch(*effect, effEditIdle);
    XImage* shot = XGetImage(host, native, 0, 0, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height),
                             AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    const PixelSurface& drawn = *window.backingSurface();
    int differing = 0;
    for (int py = 0; py < c.height; ++py)
        for (int px = 0; px < c.width; ++px) differing += (XGetPixel(shot, px, py) & 0xFFFFFF) != drawn.pixel(px, py);
    XDestroyImage(shot);
    EXPECT_EQ(differing, 0);

    dispatch(*effect, effEditClose);
    // After the close, none of the editor's X windows may remain.
    EXPECT_EQ(x11::openWindowCount(), 0);
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}
#endif  // !_WIN32
