/*
 * Builds the test effect's editor by hand. The constructor decodes the background, which sets the
 * editor's size. openView loads the seven control bitmaps and makes the window and six controls,
 * each starting at the effect's current value; closeView drops them again. parameterChanged pushes
 * a new value into the fader and read-out of that parameter, onIdle feeds the meter, and
 * valueChanged sends a user's change to the effect and the host.
 */
#include "test_editor.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "editor_window.h"
#include "effect_base.h"
#include "skin_bitmap.h"
#include "test_effect.h"

using namespace guitest;

namespace {
// Writes the value as a whole percentage, truncated toward zero: 0.756 gives 75.6, written as
// "75".
void percent(float value, char* text) {
    std::snprintf(text, ValueDisplay::kTextSize, "%d", static_cast<int>(std::trunc(value * 100.0f)));
}
}  // namespace

// Without a background the editor rect keeps what the base gave it.
TestEditor::TestEditor(TestEffect* owner) : GuiEditor(owner), background(new (std::nothrow) SkinBitmap(kBackgroundBitmap)) {
    if (background) {
        editorRect.bottom = static_cast<std::int16_t>(background->getHeight());
        editorRect.right = static_cast<std::int16_t>(background->getWidth());
    }
}

TestEditor::~TestEditor() {
    if (window) window->detachEditor();  // the effect is going away: tell the host nothing
    closeView();
    if (background) background->release();
}

VstIntPtr TestEditor::openView(void* parent) {
    const LifeToken self = lifeToken();
    if (keepsOpenWindow(parent)) return 1;
    // The token was taken before keepsOpenWindow, so a dead one means the editor went away during
    // that call and nothing further may touch it.
    if (!self) return 0;
    if (window) return 1;
    GuiEditor::openView(parent);
    // Bitmaps 901 to 907 fill slots 0 to 6; a slot still loaded from an earlier open is kept, and
    // a failed allocation leaves it null.
    for (int i = 0; i < 7; ++i)
        if (!bitmaps[i]) bitmaps[i] = new (std::nothrow) SkinBitmap(kFaderBackBitmap + i);
    SkinBitmap* faderBack = bitmaps[0];
    SkinBitmap* faderHandle = bitmaps[1];
    SkinBitmap* sliderBack = bitmaps[2];
    SkinBitmap* sliderHandle = bitmaps[3];
    SkinBitmap* switchPicture = bitmaps[4];

    window = new (std::nothrow) EditorWindow({0, 0, editorRect.right, editorRect.bottom}, parent, this);
    if (!window) return 0;
    window->setBackground(background);

    // A control the window cannot take is dropped, and its reference stays empty.
    const auto add = [this]<typename Control>(Control*& control, VstInt32 index) {
        // The reference lets the lambda clear the editor's own member after deleting a control the
        // window refused; a failed allocation is skipped and stays null.
        if (!control) return;
        control->setValue(effect->getParameter(index));
        if (window->addChild(control)) return;
        delete control;
        control = nullptr;
    };
    toggle = new (std::nothrow) ToggleButton(kSwitchRect, this, kSwitch, switchPicture);
    add(toggle, kSwitch);
    level = new (std::nothrow) VerticalFader(kLevelRect, this, kLevel, kLevelMinPos, kLevelMaxPos, faderHandle,
                                             faderBack, {0, 0}, FaderOriginBottom);
    if (level) {
        level->setHandleOffset({2, 0});
        // A control-click returns the level to 0.75, its default in the effect's parameter table.
        level->setDefaultValue(0.75f);
    }
    add(level, kLevel);
    pan = new (std::nothrow) HorizontalFader(kPanRect, this, kPan, kPanMinPos, kPanMaxPos, sliderHandle, sliderBack,
                                             {0, 0}, FaderOriginLeft);
    add(pan, kPan);
    // Slot 5 (906) is the lit picture and slot 6 (907) the unlit one, over 20 LEDs.
    meterBar = new (std::nothrow) LedMeter(kMeterRect, bitmaps[5], bitmaps[6], 20, 0);
    if (meterBar) meterBar->setDecayStep(0.1f);
    add(meterBar, kMeterReading);
    levelText = new (std::nothrow) ValueDisplay(kLevelDisplayRect, nullptr, 0);
    if (levelText) {
        levelText->setFontId(4);
        levelText->setTextColor(ColorYellow);
        levelText->setConverter(percent);
    }
    // The fader and this read-out both show kLevel, so parameterChanged updates them together.
    add(levelText, kLevel);
    panText = new (std::nothrow) ValueDisplay(kPanDisplayRect, nullptr, Display3DIn);
    if (panText) {
        panText->setFontId(4);
        panText->setFillColor(ColorGrey);
        panText->setBorderColor(ColorWhite);
    }
    add(panText, kPan);
    return 1;
}

void TestEditor::closeView() {
    if (window) {
        const LifeToken self = lifeToken();
        window->endGesture();  // the host hears the end of a drag, and may close us there
        // If the host destroyed the editor inside endGesture, the rest is skipped, since nothing
        // of it may be touched.
        if (!self) return;
    }
    // Deleting the window takes its child controls with it, so the members below are only cleared,
    // not deleted.
    delete std::exchange(window, nullptr);
    level = nullptr;
    pan = nullptr;
    toggle = nullptr;
    levelText = nullptr;
    panText = nullptr;
    meterBar = nullptr;
    // The background is not among these: it lives until the destructor.
    for (SkinBitmap*& b : bitmaps) {
        if (b) b->release();
        b = nullptr;
    }
}

void TestEditor::onIdle() {
    // The meter is fed on every idle while open, because kMeterReading is no parameter and never
    // reaches parameterChanged.
    if (window && meterBar) meterBar->setValue(effect->getParameter(kMeterReading));
    GuiEditor::onIdle();
}

void TestEditor::parameterChanged(VstInt32 index, float) {
    // While closed no control is touched, but a refresh is still requested.
    if (window) {
        const float v = effect->getParameter(index);
        if (index == kLevel) {
            if (level) level->setValue(v);
            if (levelText) levelText->setValue(v);
        } else if (index == kPan) {
            if (pan) pan->setValue(v);
            if (panText) panText->setValue(v);
        } else if (index == kSwitch && toggle) {
            toggle->setValue(v);
        }
    }
    requestRefresh();
}

void TestEditor::valueChanged(Canvas& canvas, ValueControl* control) {
    if (!control) return;
    const VstInt32 tag = control->getTag();
    // Only tags 0 to 2 are parameters; any other tag just redraws.
    if (tag >= 0 && tag < kNumParams) {
        const LifeToken alive = control->lifeToken();
        effect->setParameterAndAutomate(tag, control->getValue());
        // The host, told of the change, may close the editor and delete this control; a dead token
        // stops before the redraw.
        if (!alive) return;
    }
    control->redrawIfDirty(canvas);
}
