// The controls' arithmetic, driven by synthetic pointer input on a headless window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "controls.h"
#include "gui_editor.h"
#include "font_table.h"
#include "gui_test_support.h"
#include "skin_bitmap.h"
#include "test_effect.h"

namespace {

class ManualClock : public IdleClock {
public:
    std::uint32_t now() override { return time; }
    void sleep(std::uint32_t ms) override {
        slept += ms;
        time += ms;
    }
    std::uint32_t time = 1000;
    std::uint32_t slept = 0;
};

class RecordingListener : public ValueListener {
public:
    void valueChanged(Canvas& canvas, ValueControl* control) override {
        values.push_back(control->getValue());
        control->redrawIfDirty(canvas);
    }
    std::vector<float> values;
};

class Controls : public testing::Test {
protected:
    Controls() {
        editor = new GuiEditor(effect);  // owned by the effect
        editor->setIdleClock(&clock);
        window = std::make_unique<EditorWindow>(PixelRect{0, 0, 200, 200}, nullptr, editor);
        clearHostCalls();
    }
    ~Controls() override {
        window.reset();
        delete effect;
    }
    template <typename T>
    T* add(T* control) {
        window->addChild(control);
        return control;
    }
    SkinBitmap* bitmap(int number) {
        bitmaps.emplace_back(new SkinBitmap(number));
        return bitmaps.back().get();
    }

    struct Releaser {
        void operator()(SkinBitmap* b) const { b->release(); }
    };
    std::vector<std::unique_ptr<SkinBitmap, Releaser>> bitmaps;
    TestEffect* effect = new TestEffect(recordingHost, false);
    GuiEditor* editor;
    ManualClock clock;
    std::unique_ptr<EditorWindow> window;
    RecordingListener listener;
};

// Vertical: bounds 10,20 - 30,110, travel 20 to 110, handle 902 (16 x 10).
constexpr PixelRect kVertical{10, 20, 30, 120};

}  // namespace

TEST_F(Controls, VerticalFaderFromTheBottomFollowsTheDragAndClamps) {
    auto* f = add(new VerticalFader(kVertical, &listener, 4, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    // Jump to click: the grab point is minPos + 10 / 2 - 1 = 24.
    press(*window, {20, 24});
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    EXPECT_EQ(window->trackingWidget(), f);
    move(*window, {20, 69});
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    move(*window, {20, 50});  // dragging up raises the value
    EXPECT_NEAR(f->getValue(), 1.0f - 26.0f / 90.0f, 1e-6);
    move(*window, {20, 500});
    EXPECT_FLOAT_EQ(f->getValue(), 0.0f);
    move(*window, {20, -500});
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    release(*window, {20, 90});  // the release itself does not move the value
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    EXPECT_EQ(window->trackingWidget(), nullptr);
    EXPECT_EQ(hostOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterIdle, audioMasterEndEdit}));
    EXPECT_EQ(hostCalls().front().index, 4);
    // One report per change; the first step lands on 1.0, which equals the
    // last drawn value a control starts with, so it is not reported.
    EXPECT_EQ(listener.values.size(), 4u);
    move(*window, {20, 69});                // no gesture: nothing moves
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
}

TEST_F(Controls, VerticalFaderDrawsTheHandleAtItsLimits) {
    auto* f = add(new VerticalFader(kVertical, &listener, 0, 20, 110, bitmap(902), bitmap(901), {0, 0}, FaderOriginBottom));
    window->paint();
    f->setValue(1.0f);
    window->redrawDirty();
    EXPECT_EQ(f->getHandlePosition(), 20);  // value 1 at the top limit
    // The handle's key-white corners show the slot behind it.
    const PixelSurface& s = *window->backingSurface();
    EXPECT_EQ(s.pixel(kVertical.left + 1, 20 + 1), 0xC8C8D2u);  // handle body
    EXPECT_EQ(s.pixel(kVertical.left, 20), 0x0C0C10u);          // corner: the slot
    f->setValue(0.0f);
    window->redrawDirty();
    EXPECT_EQ(f->getHandlePosition(), 110);
}

TEST_F(Controls, ShiftDragMovesATenthAndReleasingShiftJumpsBack) {
    auto* f = add(new VerticalFader(kVertical, &listener, 1, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    press(*window, {20, 69});
    ASSERT_FLOAT_EQ(f->getValue(), 0.5f);
    move(*window, {20, 24}, kMouseLeft | kMouseShift);  // pointer at the top: 1.0 in coarse mode
    EXPECT_FLOAT_EQ(f->getValue(), 0.55f);
    move(*window, {20, 114}, kMouseLeft | kMouseShift);  // bottom: 0.0 coarse
    EXPECT_FLOAT_EQ(f->getValue(), 0.45f);
    move(*window, {20, 24}, kMouseLeft);  // shift released: the pointer's own position
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    release(*window, {20, 24});
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
}

TEST_F(Controls, ControlClickSetsTheDefaultAndOtherButtonsDoNothing) {
    auto* f = add(new VerticalFader(kVertical, &listener, 2, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    f->setValue(0.9f);
    press(*window, {20, 60}, kMouseLeft | kMouseControl);
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    EXPECT_EQ(listener.values, (std::vector<float>{0.5f}));
    f->setDefaultValue(0.2f);
    press(*window, {20, 60}, kMouseLeft | kMouseControl);
    EXPECT_FLOAT_EQ(f->getValue(), 0.2f);
    press(*window, {20, 60}, kMouseRight);
    press(*window, {20, 60}, kMouseLeft | kMouseAlt);
    press(*window, {20, 60}, kMouseLeft | kMouseControl | kMouseShift);
    EXPECT_FLOAT_EQ(f->getValue(), 0.2f);
    EXPECT_EQ(window->trackingWidget(), nullptr);
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 0);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 0);
}

TEST_F(Controls, AnotherButtonDuringADragEndsIt) {
    add(new VerticalFader(kVertical, &listener, 3, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    press(*window, {20, 69});
    press(*window, {20, 40}, kMouseLeft | kMouseRight);  // one last step, then the gesture is over
    EXPECT_EQ(window->trackingWidget(), nullptr);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
    EXPECT_EQ(listener.values.size(), 2u);
}

TEST_F(Controls, AFaderWithoutHandleBitmapMovesAOneByOneHandle) {
    auto* f = add(new VerticalFader(kVertical, &listener, 0, 20, 110, nullptr, nullptr, {0, 0}, FaderOriginTop));
    f->setValue(0.5f);
    window->redrawNow(f);
    EXPECT_EQ(f->getHandlePosition(), 20 + 45);
    f->setJumpToClick(false);
    press(*window, {15, 65});  // beside the handle: ignored
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 0);
    press(*window, {11, 66});  // on it (edges included)
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);
    move(*window, {11, 66 + 9});  // grabbed one pixel below the handle's top: 9 pixels down is 0.1
    EXPECT_NEAR(f->getValue(), 0.6f, 1e-6);
    release(*window, {11, 75});
}

TEST_F(Controls, HorizontalFaderFromTheRight) {
    // Bounds 10,150 - 100,158; travel 10 to 94; handle 904 (6 x 8).
    auto* f = add(new HorizontalFader({10, 150, 100, 158}, &listener, 5, 10, 94, bitmap(904), bitmap(903), {0, 0},
                                      FaderOriginRight));
    press(*window, {12, 154});  // grab point 10 + 3 - 1
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    move(*window, {54, 154});
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    release(*window, {54, 154});
    f->setValue(1.0f);
    window->redrawNow(f);
    EXPECT_EQ(f->getHandlePosition(), 10);
    f->setValue(0.0f);
    window->redrawNow(f);
    EXPECT_EQ(f->getHandlePosition(), 94);
}

TEST_F(Controls, RemovingAFaderDuringADragEndsTheGesture) {
    auto* f = add(new VerticalFader(kVertical, &listener, 7, 20, 110, nullptr, nullptr, {0, 0}, FaderOriginBottom));
    press(*window, {20, 60});
    window->removeChild(f);
    EXPECT_EQ(window->trackingWidget(), nullptr);
    EXPECT_EQ(countOpcode(audioMasterEndEdit), 1);
    delete f;
    move(*window, {20, 70});  // nothing left to track
}

TEST_F(Controls, IdleWhileTrackingIsThrottled) {
    auto* f = add(new VerticalFader(kVertical, &listener, 0, 20, 110, nullptr, nullptr, {0, 0}, FaderOriginBottom));
    clock.time = 5000;  // long after the last full idle
    press(*window, {20, 60});
    EXPECT_EQ(clock.slept, 0u);
    EXPECT_EQ(countOpcode(audioMasterIdle), 1);
    move(*window, {20, 61});  // 0 ms later: sleeps 10, no host idle (10 < 50)
    EXPECT_EQ(clock.slept, 10u);
    EXPECT_EQ(countOpcode(audioMasterIdle), 1);
    clock.time += 35;  // 45 ms after the full idle: sleep, and now 55 >= 50
    move(*window, {20, 62});
    EXPECT_EQ(clock.slept, 20u);
    EXPECT_EQ(countOpcode(audioMasterIdle), 2);
    clock.time += 100;  // 100 ms later: no sleep
    move(*window, {20, 63});
    EXPECT_EQ(clock.slept, 20u);
    EXPECT_EQ(countOpcode(audioMasterIdle), 3);
    clock.time = 0xFFFFFFF0u;  // the tick wraps: still a plain difference
    move(*window, {20, 64});
    clock.time += 0x20;
    move(*window, {20, 65});
    EXPECT_EQ(countOpcode(audioMasterIdle), 4);
    EXPECT_FALSE(editor->isInIdle());
    release(*window, {20, 65});
    (void)f;
}

TEST_F(Controls, ToggleButtonShowsItsLowerHalfForAnyValueAndSwitches) {
    auto* t = add(new ToggleButton({0, 0, 20, 12}, &listener, 6, bitmap(905)));
    t->setValue(0.5f);
    window->redrawNow(t);
    EXPECT_EQ(window->backingSurface()->pixel(5, 5), 0x28DC3Cu);  // the "on" picture
    press(*window, {5, 5});
    EXPECT_FLOAT_EQ(t->getValue(), 1.0f);
    press(*window, {5, 5});
    EXPECT_FLOAT_EQ(t->getValue(), 0.0f);
    EXPECT_EQ(window->backingSurface()->pixel(5, 5), 0x5A1414u);  // drawn at once, "off"
    press(*window, {5, 5}, kMouseRight);
    EXPECT_FLOAT_EQ(t->getValue(), 0.0f);
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 0);
}

TEST_F(Controls, MeterFallsOneDecayStepPerRedrawAndRisesAtOnce) {
    auto* m = add(new LedMeter({0, 0, 6, 70}, bitmap(906), bitmap(907), 20, 0));
    m->setDecayStep(0.1f);
    window->paint();
    m->setValue(1.0f);
    window->redrawDirty();
    EXPECT_FLOAT_EQ(m->getValue(), 1.0f);
    for (int step = 1; step <= 12; ++step) {
        m->setValue(0.0f);  // the editor feeds the reading on every idle
        window->redrawDirty();
        EXPECT_NEAR(m->getValue(), std::max(0.0f, 1.0f - 0.1f * static_cast<float>(step)), 1e-5) << step;
    }
    m->setValue(0.5f);
    window->redrawDirty();
    EXPECT_FLOAT_EQ(m->getValue(), 0.5f);
    // Half lit: 10 of 20 LEDs dark from the top, 35 of 70 pixels.
    EXPECT_EQ(m->getOnRect().top, 35);
    EXPECT_EQ(m->getOffRect().bottom, 35);
    EXPECT_EQ(window->backingSurface()->pixel(2, 36), 0x28DC3Cu);  // lit green
    EXPECT_EQ(window->backingSurface()->pixel(2, 33), 0x14461Eu);  // dark
    EXPECT_FALSE(m->needsRedraw());

    auto* h = add(new LedMeter({50, 0, 120, 6}, bitmap(906), nullptr, 20, MeterHorizontal));
    h->setValue(0.25f);
    window->redrawNow(h);
    EXPECT_EQ(h->getOnRect().right, 50 + 1);  // 5 LEDs of a 6-pixel-wide "on" bitmap
}

TEST_F(Controls, DisplayDefaultsToTwoDecimals) {
    auto* plain = add(new ValueDisplay({0, 0, 50, 14}, nullptr, 0));
    auto* converted = add(new ValueDisplay({0, 20, 50, 34}, nullptr, 0));
    converted->setConverter([](float, char* text) { std::snprintf(text, 256, "0.50"); });
    plain->setValue(0.5f);
    window->paint();
    const PixelSurface& s = *window->backingSurface();
    bool inked = false;
    for (int y = 0; y <= 14; ++y)
        for (int x = 0; x <= 50; ++x) {
            EXPECT_EQ(s.pixel(x, y), s.pixel(x, y + 20)) << x << "," << y;
            inked |= s.pixel(x, y) != 0;
        }
    EXPECT_TRUE(inked || std::string(fontFileFor(3)).empty());
}

TEST_F(Controls, DisplayStylesAndDirtyMarking) {
    auto* d = add(new ValueDisplay({10, 10, 30, 20}, nullptr, Display3DIn | DisplayNoText));
    d->setFillColor(ColorBlue);
    d->setBorderColor(ColorGreen);
    window->paint();
    window->redrawDirty();
    const PixelSurface& s = *window->backingSurface();
    EXPECT_EQ(s.pixel(10, 15), ColorBlue.pixel());  // left edge in the fill colour
    EXPECT_EQ(s.pixel(30, 10), ColorBlue.pixel());  // top edge runs to right + 1 - 1
    EXPECT_EQ(s.pixel(30, 15), ColorGreen.pixel());  // right edge in the border colour
    EXPECT_EQ(s.pixel(20, 20), ColorGreen.pixel());  // bottom edge
    EXPECT_EQ(s.pixel(20, 15), ColorBlue.pixel());   // interior

    EXPECT_FALSE(d->needsRedraw());
    d->setTextColor({255, 255, 255, 99});  // only alpha differs: still clean
    EXPECT_FALSE(d->needsRedraw());
    d->setTextColor(ColorRed);
    EXPECT_TRUE(d->needsRedraw());
    window->redrawDirty();
    d->setAlignment(AlignCenter);
    EXPECT_FALSE(d->needsRedraw());
    d->setStyle(DisplayNoDraw);
    EXPECT_TRUE(d->needsRedraw());
    window->backingSurface()->fill({0, 0, 200, 200}, 0);
    window->redrawDirty();  // no-draw: only marked clean
    EXPECT_FALSE(d->needsRedraw());
    EXPECT_EQ(s.pixel(20, 15), 0u);
}

TEST_F(Controls, NeedsRedrawFollowsValueAndFlag) {
    auto* d = new ValueDisplay({0, 0, 1, 1}, nullptr, 0);
    std::unique_ptr<ValueDisplay> owner(d);
    EXPECT_TRUE(d->needsRedraw());  // last drawn 1.0, value 0
    d->setNeedsRedraw(false);
    EXPECT_FALSE(d->needsRedraw());
    d->setValue(0.3f);
    EXPECT_TRUE(d->needsRedraw());
    d->setNeedsRedraw(false);
    d->setNeedsRedraw(true);
    EXPECT_FLOAT_EQ(d->getLastDrawnValue(), -1.0f);
    d->setValue(-1.0f);
    d->setNeedsRedraw(true);
    EXPECT_FLOAT_EQ(d->getLastDrawnValue(), 0.0f);
    EXPECT_TRUE(d->needsRedraw());
}

TEST_F(Controls, AWheelNotchMovesAFaderByAFiftiethOrWithShiftAFiveHundredthAsOneGesture) {
    auto* f = add(new VerticalFader(kVertical, &listener, 4, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    f->setValue(0.5f);
    window->pointerWheel({20, 60}, 0, 1.0f);
    EXPECT_FLOAT_EQ(f->getValue(), 0.52f);
    window->pointerWheel({20, 60}, kMouseShift, -1.0f);
    EXPECT_FLOAT_EQ(f->getValue(), 0.518f);
    window->pointerWheel({20, 60}, 0, -3.0f);  // a fast wheel reports several notches at once
    EXPECT_FLOAT_EQ(f->getValue(), 0.458f);
    EXPECT_EQ(listener.values.size(), 3u);
    EXPECT_EQ(hostOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterEndEdit, audioMasterBeginEdit,
                                                    audioMasterEndEdit, audioMasterBeginEdit, audioMasterEndEdit}));
    EXPECT_EQ(window->trackingWidget(), nullptr);

    f->setValue(0.99f);
    window->pointerWheel({20, 60}, 0, 1.0f);
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);  // clamped
    clearHostCalls();
    window->pointerWheel({20, 60}, 0, 1.0f);  // at the end already: nothing to report
    EXPECT_TRUE(hostCalls().empty());

    // The wheel leaves a drag alone, and a widget that takes no wheel ignores it.
    press(*window, {20, 69});
    window->pointerWheel({20, 69}, kMouseLeft, 1.0f);
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    release(*window, {20, 69});
    auto* t = add(new ToggleButton({100, 0, 120, 12}, &listener, 6, bitmap(905)));
    window->pointerWheel({105, 5}, 0, 1.0f);
    EXPECT_FLOAT_EQ(t->getValue(), 0.0f);
}

TEST_F(Controls, ADoubleClickResetsAFaderToItsDefaultWithoutAGesture) {
    auto* f = add(new VerticalFader(kVertical, &listener, 4, 20, 110, bitmap(902), nullptr, {0, 0}, FaderOriginBottom));
    f->setDefaultValue(0.3f);
    const auto click = [&](PixelPoint p, std::uint32_t time) {
        window->pointerDown(p, kMouseLeft, time);
        release(*window, p);
    };
    click({20, 69}, 1000);  // jumps to the click: 0.5
    clearHostCalls();
    click({22, 72}, 1399);  // within 400 ms and 4 pixels
    EXPECT_FLOAT_EQ(f->getValue(), 0.3f);
    EXPECT_TRUE(hostCalls().empty());  // a reset, like Control-click: no begin or end
    click({20, 69}, 1500);              // a third click starts afresh: a drag again
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    EXPECT_EQ(countOpcode(audioMasterBeginEdit), 1);

    std::uint32_t time = 2000;
    for (const auto& [second, delay] : {std::pair{PixelPoint{20, 74}, 100u},  // 5 pixels away
                                        std::pair{PixelPoint{20, 69}, 400u}}) {  // 400 ms later
        click({20, 69}, time);
        click(second, time + delay);
        EXPECT_GT(f->getValue(), 0.4f);  // dragged, not reset
        time += 10000;
    }
    // Presses without their event's time never pair.
    press(*window, {20, 69});
    release(*window, {20, 69});
    press(*window, {20, 69});
    release(*window, {20, 69});
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);

    // A switch takes a double-click as two clicks.
    auto* t = add(new ToggleButton({100, 0, 120, 12}, &listener, 6, bitmap(905)));
    click({105, 5}, 20000);
    click({105, 5}, 20100);
    EXPECT_FLOAT_EQ(t->getValue(), 0.0f);
    EXPECT_EQ(listener.values.back(), 0.0f);
}
