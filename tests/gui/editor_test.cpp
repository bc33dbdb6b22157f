// The editor base through the effect's dispatcher, on a headless window: size,
// open and close, idle redraws, parameter flow both ways, throttled idle and
// the PNG snapshot.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "editor_snapshot.h"
#include "gui_test_support.h"
#include "test_editor.h"
#include "test_effect.h"

using namespace guitest;

namespace {

// Forwards one opcode to the effect's own dispatcher through its AEffect record. The defaulted
// arguments fill the slots that most opcodes leave unused with zero or null, so the tests can name
// just the opcode.
VstIntPtr dispatch(AEffect* a, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return a->dispatcher(a, opcode, index, value, ptr, opt);
}

// Each test gets a fresh TestEffect on the recording host. The host log is cleared after
// construction, so every check sees only the calls made by that test.
class Editor : public testing::Test {
protected:
    // The member order matters here: effect is declared before record, so it is constructed first,
    // and record can read the AEffect from it.
    Editor() : effect(std::make_unique<TestEffect>(recordingHost)), record(effect->getAeffect()) {
        clearHostCalls();
    }
    TestEditor& editor() { return *dynamic_cast<TestEditor*>(effect->editorObject()); }
    // This is only usable while the editor is open: after effEditClose, getWindow() returns null,
    // as the close tests check.
    EditorWindow& window() { return *editor().getWindow(); }
    // Painting once right after opening fills the backing surface with the whole picture. Later
    // idles are then compared against a complete rendering.
    void open() {
        ASSERT_EQ(dispatch(record, effEditOpen), 1);
        window().paint();
    }

    std::unique_ptr<TestEffect> effect;
    AEffect* record;
};

// While the host's idle callback runs, it calls the editor's idle again.
TestEffect* reentrantTarget = nullptr;
// Set by the nested idle to show whether the refresh that setParameter requested was still pending
// when that idle returned.
bool refreshPendingInside = false;
// On audioMasterIdle, this requests a refresh and runs the editor's idle from inside the host
// call. Every call is still passed on to recordingHost, so it is logged like any other.
VstIntPtr VSTCALLBACK reentrantHost(AEffect* a, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
    if (opcode == audioMasterIdle && reentrantTarget) {
        reentrantTarget->setParameter(kPan, 0.1f);  // requests a refresh
        dispatch(reentrantTarget->getAeffect(), effEditIdle);
        refreshPendingInside = dynamic_cast<GuiEditor*>(reentrantTarget->editorObject())->isRefreshRequested();
    }
    return recordingHost(a, opcode, index, value, ptr, opt);
}

}  // namespace

TEST_F(Editor, ReportsItsSizeBeforeAndAfterOpeningAndAnswersKeysAndKnobs) {
    EXPECT_TRUE(record->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(record, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 120);
    EXPECT_EQ(rect->right, 160);
    open();
    rect = nullptr;
    dispatch(record, effEditGetRect, 0, 0, &rect);
    EXPECT_EQ(rect->right, 160);
    // Keys come back as -1, so the editor does not take keystrokes. Knob mode 2 is kept in a
    // static that lastKnobStyle() reads back.
    EXPECT_EQ(dispatch(record, effEditKeyDown, 'a'), -1);
    EXPECT_EQ(dispatch(record, effEditKeyUp, 'a'), -1);
    EXPECT_EQ(dispatch(record, effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(GuiEditor::lastKnobStyle(), 2);
    // Built with false, the effect has no editor: its flag is clear and effEditOpen fails with 0.
    TestEffect plain(recordingHost, false);
    EXPECT_FALSE(plain.getAeffect()->flags & effFlagsHasEditor);
    EXPECT_EQ(dispatch(plain.getAeffect(), effEditOpen), 0);
}

TEST_F(Editor, ControlsShowTheEffectsValuesAndFollowHostChanges) {
    open();
    EXPECT_FLOAT_EQ(editor().levelFader()->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(editor().panFader()->getValue(), 0.5f);
    dispatch(record, effEditIdle);
    // A host-side change stores the value in the control at once, but the drawing is deferred.
    // Only the next effEditIdle clears needsRedraw on the fader and on its display.
    record->setParameter(record, kLevel, 0.3f);
    EXPECT_FLOAT_EQ(editor().levelFader()->getValue(), 0.3f);  // stored at once,
    EXPECT_TRUE(editor().levelFader()->needsRedraw());         // drawn on the next idle
    EXPECT_TRUE(editor().isRefreshRequested());
    dispatch(record, effEditIdle);
    EXPECT_FALSE(editor().levelFader()->needsRedraw());
    EXPECT_FALSE(editor().levelDisplay()->needsRedraw());
    dispatch(record, effSetProgram, 0, 1);  // a program change reaches every control
    EXPECT_FLOAT_EQ(editor().levelFader()->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(editor().switchButton()->getValue(), 1.0f);
    // After the close, the window is gone. The setParameter and idle that follow must run without
    // touching any control.
    dispatch(record, effEditClose);
    EXPECT_EQ(editor().getWindow(), nullptr);
    record->setParameter(record, kLevel, 0.9f);  // closed: no control to touch
    dispatch(record, effEditIdle);
}

TEST_F(Editor, TwoIdlesInARowWithNothingChangedDrawNothing) {
    open();
    effect->setMeter(0.4f);
    // The first two idles draw the meter's new reading. The surface is filled only after that, so
    // the later idles start from a settled state.
    dispatch(record, effEditIdle);
    dispatch(record, effEditIdle);
    PixelSurface& s = *window().backingSurface();
    s.fill({0, 0, s.width(), s.height()}, 0xFF00FF);
    dispatch(record, effEditIdle);
    dispatch(record, effEditIdle);
    // The magenta count still equals the surface area, which proves that the two idles wrote no
    // pixel at all.
    EXPECT_EQ(pixelsOf(s, 0xFF00FF).size(), static_cast<std::size_t>(s.width() * s.height()));
    record->setParameter(record, kPan, 0.9f);
    dispatch(record, effEditIdle);
    EXPECT_LT(pixelsOf(s, 0xFF00FF).size(), static_cast<std::size_t>(s.width() * s.height()));
}

TEST_F(Editor, AFaderDragIsBracketedAndAutomated) {
    open();
    // Level fader: travel 20 to 100, handle 10 high, origin bottom; grab point 24.
    press(window(), {30, 64});
    move(window(), {30, 84});
    release(window(), {30, 84});
    std::vector<HostCall> edits;
    // Idle calls are dropped because their number depends on the throttle's timing. Only the edit
    // calls have a fixed order.
    for (const HostCall& c : hostCalls())
        if (c.opcode != audioMasterIdle) edits.push_back(c);
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits[1].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(edits[1].opt, 0.5f);
    EXPECT_EQ(edits[2].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(edits[2].opt, 0.25f);
    EXPECT_EQ(edits[3].opcode, audioMasterEndEdit);
    for (const HostCall& c : edits) EXPECT_EQ(c.index, kLevel);
    EXPECT_FLOAT_EQ(effect->getParameter(kLevel), 0.25f);
    EXPECT_FLOAT_EQ(editor().levelDisplay()->getValue(), 0.25f);  // the read-out followed
    // A switch click is automated without a gesture.
    clearHostCalls();
    // A switch click sends a single automate with no begin and end pair around it, unlike a fader
    // drag.
    press(window(), {65, 45});
    EXPECT_EQ(hostOpcodes(), (std::vector<VstInt32>{audioMasterAutomate}));
    EXPECT_FLOAT_EQ(effect->getParameter(kSwitch), 1.0f);
}

TEST_F(Editor, AnIdleDuringTheTrackingIdleReturnsAtOnce) {
    auto reentrant = std::make_unique<TestEffect>(reentrantHost);
    reentrantTarget = reentrant.get();
    AEffect* a = reentrant->getAeffect();
    dispatch(a, effEditOpen);
    auto* ed = dynamic_cast<TestEditor*>(reentrant->editorObject());
    ed->getWindow()->paint();
    struct FarClock : IdleClock {
        std::uint32_t t = 0;
        // Each reading is 1000 ms after the last, so the throttle never sleeps and every drag step
        // makes a full idle that reaches the host. The sleep does nothing.
        std::uint32_t now() override { return t += 1000; }
        void sleep(std::uint32_t) override {}
    } clock;
    ed->setIdleClock(&clock);
    refreshPendingInside = false;
    press(*ed->getWindow(), {30, 64});  // the drag step's full idle calls the host
    // The nested idle must return at once and leave the refresh pending. The plain idle after the
    // release is what finally clears it.
    EXPECT_TRUE(refreshPendingInside);  // the nested idle did nothing
    release(*ed->getWindow(), {30, 64});
    dispatch(a, effEditIdle);
    EXPECT_FALSE(ed->isRefreshRequested());
    // The clock is a local object, so it is unhooked before it goes out of scope. The target is
    // reset so the host callback stops calling into an effect that is about to be destroyed.
    ed->setIdleClock(nullptr);
    reentrantTarget = nullptr;
}

TEST_F(Editor, OpensAndClosesAHundredTimes) {
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(dispatch(record, effEditOpen), 1);
        window().paint();
        record->setParameter(record, kLevel, static_cast<float>(i % 10) / 10.0f);
        dispatch(record, effEditIdle);
        dispatch(record, effEditClose);
        ASSERT_EQ(editor().getWindow(), nullptr);
    }
}

TEST_F(Editor, ClosingTheEffectWithTheEditorOpenMidDragIsClean) {
    open();
    press(window(), {30, 64});
    clearHostCalls();
    // Destroying the effect in the middle of a drag must make no host call at all, not even an end
    // of the edit.
    effect.reset();  // destroys the editor, its window and its controls
    EXPECT_TRUE(hostCalls().empty());
}

TEST_F(Editor, ScreenshotWritesThePngOfTheRendering) {
    record->setParameter(record, kPan, 0.2f);
    // The process id in the name keeps test runs that share the temporary directory from
    // overwriting each other's file.
    const std::string path = testing::TempDir() + "marvex_gui_shot_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(screenshotEditor(*effect, path.c_str()));
    EXPECT_EQ(editor().getWindow(), nullptr);  // opened for the picture, closed again

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    // The format is set before PNG_IMAGE_SIZE is used, so the buffer is sized for four bytes per
    // pixel.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 lets libpng derive the stride from the width, and the null background is
    // used because no compositing is needed.
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    // The file is removed before the comparisons, so a failing assertion further on leaves nothing
    // behind.
    std::remove(path.c_str());

    open();
    dispatch(record, effEditIdle);
    RgbaImage image;
    // The editor is opened again with the same pan and idled once, so its rendering must match the
    // saved PNG byte for byte.
    ASSERT_TRUE(renderEditor(editor(), image));
    EXPECT_EQ(png.width, 160u);
    EXPECT_EQ(png.height, 120u);
    EXPECT_EQ(pixels, image.pixels);
    // The background's frame, in its edge colour, and full opacity.
    EXPECT_EQ(image.pixels[0], 160);
    EXPECT_EQ(image.pixels[3], 255);
    // Writing into a missing directory fails. Taking a screenshot of an effect that has no editor
    // also fails.
    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", image));
    TestEffect plain(recordingHost, false);
    EXPECT_FALSE(screenshotEditor(plain, path.c_str()));
}
