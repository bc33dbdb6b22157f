// The editor's child window in a host window: its class, painting, and what
// happens when the host destroys its window first.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "editor_snapshot.h"
#include "editor_window.h"
#include "gui_test_support.h"
#include "test_editor.h"
#include "test_effect.h"
#include "win32_platform.h"
#include "win32_test_host.h"

using wintest::HostWindow;

namespace {

// The effect hands out its editor as an untyped pointer, and these tests rely on it being a
// TestEditor.
TestEditor& editorOf(TestEffect& effect) { return *static_cast<TestEditor*>(effect.editorObject()); }

// GetClassInfoA succeeds only while a class of that name is registered for the executable's module
// handle, so this tells whether the editor's window class still exists.
bool classRegistered(const char* name) {
    WNDCLASSA wc{};
    return GetClassInfoA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

}  // namespace

TEST(Win32Window, TheEditorIsAChildOfTheHostsWindowOfTheModulesOwnClass) {
    TestEffect effect(recordingHost);
    HostWindow host(100, 100, 300, 200);
    // The host's HWND goes in as the void* parent, and the dispatcher returns 1 when the editor
    // opened on it.
    ASSERT_EQ(effect.dispatcher(effEditOpen, 0, 0, host.parent(), 0.0f), 1);
    EditorWindow* window = editorOf(effect).getWindow();
    ASSERT_NE(window, nullptr);
    const HWND child = wintest::editorChildOf(host.handle());
    ASSERT_NE(child, nullptr);
    // The native handle is an integer (compared with 0u elsewhere), so the HWND is reinterpreted
    // to compare the two.
    EXPECT_EQ(reinterpret_cast<NativeWindow>(child), window->getNativeHandle());
    EXPECT_EQ(GetParent(child), host.handle());
    EXPECT_TRUE(IsWindowVisible(child));

    char name[64] = {};
    // The 64-byte buffer holds the expected 22-character name; GetClassNameA would truncate a
    // longer one, and the length check below would then fail.
    GetClassNameA(child, name, sizeof name);
    EXPECT_STREQ(name, win32::windowClassName());
    EXPECT_EQ(std::strncmp(name, "Plugin", 6), 0);
    EXPECT_EQ(std::strlen(name), 6u + 16u);  // the module handle, all 64 bits
    char title[16] = {};
    GetWindowTextA(child, title, sizeof title);
    EXPECT_STREQ(title, "Window");
    RECT client{};
    GetClientRect(child, &client);
    // The child's client area must match the editor rect's extent, e.g. left 10 and right 310 give
    // a client width of 300.
    const ERect& size = editorOf(effect).getEditorRect();
    EXPECT_EQ(client.right, size.right - size.left);
    EXPECT_EQ(client.bottom, size.bottom - size.top);
    EXPECT_TRUE(window->isDropEnabled());

    // A second editor of the module shares the class; it goes with the last window.
    TestEffect second(recordingHost);
    HostWindow secondHost(450, 100, 300, 200);
    second.dispatcher(effEditOpen, 0, 0, secondHost.parent(), 0.0f);
    // Both windows share one class and both count as open, so the class must survive the first
    // close and be unregistered only when the count reaches zero.
    EXPECT_EQ(win32::openWindowCount(), 2);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(classRegistered(win32::windowClassName()));
    second.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(win32::openWindowCount(), 0);
    EXPECT_FALSE(classRegistered(win32::windowClassName()));
}

TEST(Win32Window, PaintShowsTheHeadlessPictureAndIdleRedrawsWaitForIt) {
    TestEffect effect(recordingHost);
    effect.setParameter(guitest::kLevel, 0.3f);
    effect.setParameter(guitest::kPan, 0.8f);
    effect.setParameter(guitest::kSwitch, 1.0f);
    HostWindow host(100, 100, 300, 200);
    effect.dispatcher(effEditOpen, 0, 0, host.parent(), 0.0f);
    TestEditor& editor = editorOf(effect);
    // Until Windows delivers the first WM_PAINT the window reports a pending first paint, and
    // pumping gives it time to arrive.
    EXPECT_TRUE(editor.getWindow()->isFirstPaintPending());
    wintest::pumpFor(50);  // WM_PAINT
    EXPECT_FALSE(editor.getWindow()->isFirstPaintPending());
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    const wintest::Picture shown = wintest::capture(wintest::editorChildOf(host.handle()));

    // A second effect with the same parameters is rendered headlessly, with no window, to give the
    // expected picture.
    TestEffect reference(recordingHost);
    reference.setParameter(guitest::kLevel, 0.3f);
    reference.setParameter(guitest::kPan, 0.8f);
    reference.setParameter(guitest::kSwitch, 1.0f);
    RgbaImage headless;
    ASSERT_TRUE(captureEditor(editorOf(reference), headless));
    ASSERT_EQ(shown.width, headless.width);
    ASSERT_EQ(shown.height, headless.height);
    int differing = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // Headless pixels are four RGBA bytes each; red, green and blue are packed and alpha
            // dropped, so bytes 0x12,0x34,0x56,0xFF become 0x00123456, matching the capture's
            // format.
            const std::uint8_t* p = &headless.pixels[static_cast<std::size_t>((y * shown.width + x) * 4)];
            differing += shown.at(x, y) != (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    EXPECT_EQ(differing, 0);

    // The read-outs carry text drawn by GDI over their boxes.
    for (const PixelRect& r : {guitest::kLevelDisplayRect, guitest::kPanDisplayRect}) {
        // The pixel two in from the box's top-left corner stands for its background; more than 10
        // differing pixels inside the border mean text was drawn.
        const std::uint32_t box = shown.at(r.left + 2, r.top + 2);
        int inked = 0;
        for (int y = r.top + 1; y < r.bottom; ++y)
            for (int x = r.left + 1; x < r.right; ++x) inked += shown.at(x, y) != box;
        EXPECT_GT(inked, 10) << r.left << "," << r.top;
    }

    // A parameter change reaches the window through the host's idle.
    effect.setParameter(guitest::kSwitch, 0.0f);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    const wintest::Picture after = wintest::capture(wintest::editorChildOf(host.handle()));
    const PixelRect s = guitest::kSwitchRect;
    // Switching off and idling must change a pixel inside the switch rectangle in a fresh capture.
    EXPECT_NE(after.at(s.left + 5, s.top + 3), shown.at(s.left + 5, s.top + 3));
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
}

TEST(Win32Window, AHostThatDestroysItsWindowFirstLeavesAClosedEditorBehind) {
    TestEffect effect(recordingHost);
    HostWindow host(100, 100, 300, 200);
    effect.dispatcher(effEditOpen, 0, 0, host.parent(), 0.0f);
    EditorWindow* window = editorOf(effect).getWindow();
    ASSERT_NE(window, nullptr);
    // Destroying the host window takes the editor's child with it, and the editor window must
    // notice this, marking itself closed with a zero handle.
    host.destroy();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->getNativeHandle(), 0u);
    effect.setParameter(guitest::kLevel, 0.9f);
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);  // draws nothing, touches no window
    // Closing after the native window is gone still brings the count to zero and unregisters the
    // class.
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(win32::openWindowCount(), 0);
    EXPECT_FALSE(classRegistered(win32::windowClassName()));
}

TEST(Win32Window, AParentThatIsNoWindowGivesAnEditorWithoutNativeWindow) {
    TestEffect effect(recordingHost);
    HostWindow host(100, 100, 300, 200);
    // The handle is kept past destruction so that an HWND which no longer names a window is passed
    // as the parent.
    const HWND stale = host.handle();
    host.destroy();
    effect.dispatcher(effEditOpen, 0, 0, stale, 0.0f);
    // The editor object still exists, but it gets no native window, none is counted, and closing
    // it must still work.
    ASSERT_NE(editorOf(effect).getWindow(), nullptr);
    EXPECT_EQ(editorOf(effect).getWindow()->getNativeHandle(), 0u);
    EXPECT_EQ(win32::openWindowCount(), 0);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
}
