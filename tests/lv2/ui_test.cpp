// The bundle's editor library, as an LV2 host runs it on a real X server (an
// Xvfb of the test's own): embedded in the host's window, sized through the
// resize feature, idled through the idle interface; an XTest drag of a fader
// reaches the host as port writes inside a touch gesture.
// gtest first: the X headers define macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include PLUGIN_HEADER
#include "editor_test_support.h"
#include "lv2_test_support.h"
#include "xvfb_server.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace lv2test;

namespace {

struct HostSide {
    std::vector<std::pair<std::uint32_t, float>> writes;
    std::vector<std::pair<std::uint32_t, bool>> touches;
    int width = 0, height = 0;
    bool badWrite = false;
};

void writePort(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
               const void* buffer) {
    auto* host = static_cast<HostSide*>(controller);
    if (size != sizeof(float) || format != 0) {
        host->badWrite = true;
        return;
    }
    host->writes.emplace_back(port, *static_cast<const float*>(buffer));
}

void touchPort(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<HostSide*>(handle)->touches.emplace_back(port, grabbed);
}

int resizeTo(LV2UI_Feature_Handle handle, int width, int height) {
    auto* host = static_cast<HostSide*>(handle);
    host->width = width;
    host->height = height;
    return 0;
}

// The first fader that rises from the bottom and sets a parameter with a port.
const ControlSpec* riseFader(const SkinnedEditor& editor, const PortLayout& layout) {
    for (const ControlSpec& control : editor.getLayout().controls)
        if (control.kind == ControlKind::VerticalFader && (control.style & FaderOriginBottom) &&
            layout.portOfParameter(control.tag) != PortLayout::kNoPort)
            return &control;
    return nullptr;
}

bool idleUntil(const LV2UI_Idle_Interface& idle, LV2UI_Handle ui, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        if (idle.idle(ui) != 0) return false;
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

TEST(Lv2Ui, EmbeddedInTheHostsWindowAFaderDragReachesTheHostAsPortWritesInATouch) {
    // Where the fader is, from the plug-in's own editor opened headless.
    PLUGIN_CLASS plugin(recordingHost);
    const SkinnedEditor& layoutEditor = edtest::openHeadless(plugin);
    const PortLayout layout = layoutOf(plugin);
    const ControlSpec* faderSpec = riseFader(layoutEditor, layout);
    ASSERT_NE(faderSpec, nullptr);
    const ControlSpec fader = *faderSpec;
    ERect* size = nullptr;
    edtest::dispatch(plugin, effEditGetRect, 0, 0, &size);
    ASSERT_NE(size, nullptr);
    const int width = size->right - size->left, height = size->bottom - size->top;
    const std::uint32_t port = layout.portOfParameter(fader.tag);
    const ParameterInfo& row = *layout.parameterRowAt(port);

    Module module(LV2_UI_PATH);
    ASSERT_TRUE(module.loaded()) << dlerror();
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(module.symbol("lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    const LV2UI_Descriptor* descriptor = entry(0);
    ASSERT_NE(descriptor, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);

    XvfbServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb is not installed";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // no window manager: stays where it is put
    const Window parent = XCreateWindow(display, DefaultRootWindow(display), 10, 10, 900, 600, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, parent);
    XSync(display, False);

    HostSide host;
    LV2UI_Touch touch{&host, touchPort};
    LV2UI_Resize resize{&host, resizeTo};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    const LV2_Feature touchFeature{LV2_UI__touch, &touch};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature* const withoutParent[] = {&touchFeature, nullptr};
    const LV2_Feature* const features[] = {&touchFeature, &parentFeature, &resizeFeature, nullptr};
    const char* uri = lv2PluginFacts().uri;
    LV2UI_Widget widget = nullptr;

    // Only embedded, and only for its own plug-in.
    EXPECT_EQ(descriptor->instantiate(descriptor, uri, "/nonexistent/", writePort, &host, &widget, withoutParent),
              nullptr);
    EXPECT_EQ(descriptor->instantiate(descriptor, "urn:other", "/nonexistent/", writePort, &host, &widget, features),
              nullptr);

    LV2UI_Handle ui = descriptor->instantiate(descriptor, uri, "/nonexistent/", writePort, &host, &widget, features);
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(widget, nullptr);
    const auto native = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget));
    Window root = 0, parentOfNative = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(display, native, &root, &parentOfNative, &children, &count), 0);
    if (children) XFree(children);
    EXPECT_EQ(parentOfNative, parent);
    EXPECT_EQ(host.width, width);
    EXPECT_EQ(host.height, height);

    // The host's port events: a reading and the fader's own value (the drag
    // then starts from the bottom whatever the value was).
    const float low = portValue(row, 0.0f);
    descriptor->port_event(ui, port, sizeof low, 0, &low);
    const float meter = 0.5f;
    if (layout.readingPortCount() > 0) descriptor->port_event(ui, layout.firstReadingPort(), sizeof meter, 0, &meter);
    descriptor->port_event(ui, port, 3, 0, &low);  // the wrong size: ignored
    for (int i = 0; i < 20; ++i) idle->idle(ui);

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, native, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const int cx = x + (fader.rect.left + fader.rect.right) / 2;
    XTestFakeMotionEvent(display, -1, cx, y + fader.rect.bottom - 1, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    for (int py = fader.rect.bottom - 11; py > fader.rect.top; py -= 10) XTestFakeMotionEvent(display, -1, cx, y + py, 0);
    XTestFakeMotionEvent(display, -1, cx, y + fader.rect.top, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    EXPECT_TRUE(idleUntil(*idle, ui, [&] { return host.touches.size() >= 2; }));

    ASSERT_EQ(host.touches.size(), 2u);
    EXPECT_EQ(host.touches[0], std::make_pair(port, true));
    EXPECT_EQ(host.touches[1], std::make_pair(port, false));
    EXPECT_FALSE(host.badWrite);
    ASSERT_GE(host.writes.size(), 1u);
    // The fader stood at the bottom already (the port event put it there), so
    // pressing there changed nothing: nothing went out until it moved.
    EXPECT_NE(host.writes.front().second, low);
    for (const auto& [written, value] : host.writes) EXPECT_EQ(written, port);
    EXPECT_EQ(host.writes.back().second, portValue(row, 1.0f));
    EXPECT_EQ(normalizedValue(row, host.writes.back().second), 1.0f);

    descriptor->cleanup(ui);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
