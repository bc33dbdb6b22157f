// The widget tree: child list, hit testing, drops, dirty redraws and the
// first-paint rule, on a window without X (headless).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_support.h"
#include "skin_bitmap.h"
#include "x11_platform.h"

namespace {

// Records what reaches it; draws a filled square in its colour.
class Probe : public Widget {
public:
    Probe(const PixelRect& r, std::vector<std::string>& sink, std::string id, bool drops = false)
        : Widget(r), log(sink), name(std::move(id)), takesDrops(drops) {}
    ~Probe() override { log.push_back(name + " destroyed"); }
    void draw(Canvas& canvas) override {
        ++draws;
        canvas.setFillColor(ColorRed);
        canvas.fillRect(bounds);
    }
    void mouseDown(Canvas&, PixelPoint where) override {
        log.push_back(name + " click " + std::to_string(where.x) + "," + std::to_string(where.y));
    }
    bool acceptDrop(const char* const* items, int count, int kind, PixelPoint) override {
        log.push_back(name + " drop " + std::to_string(count) + " " + std::to_string(kind) + " " + items[0]);
        return takesDrops;
    }
    std::vector<std::string>& log;
    std::string name;
    bool takesDrops;
    int draws = 0;
};

}  // namespace

TEST(Window, HitTestingCountsEdgesTakesTheLaterChildAndSkipsDisabledOnes) {
    std::vector<std::string> log;
    EditorWindow w({0, 0, 100, 100}, nullptr, nullptr);
    auto* below = new Probe({10, 10, 30, 30}, log, "below");
    auto* above = new Probe({20, 20, 40, 40}, log, "above");
    ASSERT_TRUE(w.addChild(below));
    ASSERT_TRUE(w.addChild(above));
    EXPECT_EQ(below->getOwner(), &w);

    press(w, {30, 30}, kMouseRight);  // any button reaches mouseDown; the later child wins
    press(w, {10, 10});               // top-left corner
    press(w, {40, 40});               // right and bottom edges are inside
    press(w, {41, 40});               // outside both
    above->enableMouse(false);
    press(w, {25, 25});  // a disabled widget neither takes the click nor hides the one below
    EXPECT_EQ(log, (std::vector<std::string>{"above click 30,30", "below click 10,10", "above click 40,40",
                                             "below click 25,25"}));
}

TEST(Window, DropsWalkTheChildrenLikeClicks) {
    std::vector<std::string> log;
    EditorWindow w({0, 0, 100, 100}, nullptr, nullptr);
    w.addChild(new Probe({0, 0, 50, 50}, log, "taker", true));
    w.addChild(new Probe({0, 0, 50, 50}, log, "decliner", false));
    auto* off = new Probe({0, 0, 50, 50}, log, "disabled", true);
    off->enableMouse(false);
    w.addChild(off);
    const char* names[] = {"/tmp/a.wav", "/tmp/b.wav"};
    EXPECT_TRUE(w.dropFiles(names, 2, {50, 50}));
    EXPECT_FALSE(w.dropFiles(names, 2, {60, 10}));
    EXPECT_FALSE(w.dropFiles(names, 0, {5, 5}));  // no names: nothing is offered
    EXPECT_EQ(log, (std::vector<std::string>{"decliner drop 2 0 /tmp/a.wav", "taker drop 2 0 /tmp/a.wav"}));
}

TEST(Window, ChildListGrowsKeepsOrderAndOwnsItsChildren) {
    std::vector<std::string> log;
    {
        EditorWindow w({0, 0, 10, 10}, nullptr, nullptr);
        std::vector<Probe*> probes;
        for (int i = 0; i < 25; ++i) {
            probes.push_back(new Probe({0, 0, 1, 1}, log, "p" + std::to_string(i)));
            ASSERT_TRUE(w.addChild(probes.back()));
        }
        EXPECT_FALSE(w.addChild(nullptr));
        EXPECT_EQ(w.getChildCount(), 25);
        EXPECT_TRUE(w.removeChild(probes[3]));  // not destroyed
        EXPECT_FALSE(w.hasChild(probes[3]));
        EXPECT_TRUE(w.removeChild(probes[3]));  // not there: still true
        EXPECT_EQ(w.getChild(3), probes[4]);
        EXPECT_EQ(w.getChild(23), probes[24]);
        EXPECT_TRUE(log.empty());
        delete probes[3];
    }
    EXPECT_EQ(log.size(), 25u);  // the window destroyed the other 24
}

TEST(Window, IdleRedrawsWaitForTheFirstPaintAndThenDrawOnlyDirtyChildren) {
    std::vector<std::string> log;
    EditorWindow w({0, 0, 20, 20}, nullptr, nullptr);
    auto* probe = new Probe({2, 2, 8, 8}, log, "p");
    w.addChild(probe);
    probe->setNeedsRedraw(true);
    EXPECT_TRUE(w.isFirstPaintPending());
    w.redrawDirty();
    EXPECT_EQ(probe->draws, 0);
    EXPECT_EQ(w.backingSurface()->pixel(5, 5), 0u);

    w.paint();  // a full paint draws every child and keeps its dirty flag
    EXPECT_FALSE(w.isFirstPaintPending());
    EXPECT_EQ(probe->draws, 1);
    EXPECT_TRUE(probe->needsRedraw());
    EXPECT_EQ(w.backingSurface()->pixel(5, 5), ColorRed.pixel());

    w.redrawDirty();
    EXPECT_EQ(probe->draws, 2);
    EXPECT_FALSE(probe->needsRedraw());
    w.redrawDirty();
    w.redrawDirty();
    EXPECT_EQ(probe->draws, 2);
    w.redrawNow(probe);
    EXPECT_EQ(probe->draws, 3);
}

TEST(Window, DrawsItsBackgroundFirstAndHoldsAReference) {
    auto* background = new SkinBitmap(1);
    {
        EditorWindow w({0, 0, 6, 6}, nullptr, nullptr);
        w.setBackground(background);
        EXPECT_EQ(background->getReferenceCount(), 2);
        w.setBackground(background);  // the same one again: still one reference
        EXPECT_EQ(background->getReferenceCount(), 2);
        w.paint();
        EXPECT_EQ(w.backingSurface()->pixel(0, 0), 0xFF0000u);
        EXPECT_EQ(w.backingSurface()->pixel(1, 1), 0xFF0000u);
        EXPECT_EQ(w.backingSurface()->pixel(5, 5), 0u);
    }
    EXPECT_EQ(background->getReferenceCount(), 1);
    background->release();
}

TEST(Window, ANativeWindowNeedsAParentAndADisplay) {
    // No parent: headless, no X at all.
    EditorWindow headless({0, 0, 10, 10}, nullptr, nullptr);
    EXPECT_EQ(headless.getNativeHandle(), 0u);
    EXPECT_TRUE(headless.isOpen());
    // A parent on a display that does not exist: still no crash, no window.
    const char* saved = getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":9999", 1);
    EditorWindow orphan({0, 0, 10, 10}, reinterpret_cast<void*>(std::uintptr_t{0x1234}), nullptr);
    EXPECT_EQ(orphan.getNativeHandle(), 0u);
    orphan.paint();
    if (saved) setenv("DISPLAY", keep.c_str(), 1); else unsetenv("DISPLAY");
}

TEST(Window, UriListsGiveLocalFileNamesOnly) {
    const std::string longName = "/" + std::string(1100, 'a');
    const auto names = x11::fileNamesFromUriList(
        "file:///tmp/a%20b.wav\n"
        "file://localhost/tmp/c.wav\r\n"
        "file://elsewhere.invalid/tmp/d.wav\n"  // another machine's file
        "file:///tmp/bad%2\n"                    // broken escape
        "file:///tmp/nul%00x\n"
        "file://" + longName + "\n" +
        "ftp://host/e.wav\n"
        "file:/tmp/f.wav");
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a b.wav", "/tmp/c.wav", "/tmp/f.wav"}));
    EXPECT_TRUE(x11::fileNamesFromUriList("").empty());
}
