#include "skinned_editor.h"

#include <new>
#include <thread>
#include <utility>

#include "editor_window.h"
#include "effect_base.h"
#include "skin_bitmap.h"

SkinnedEditor::SkinnedEditor(EffectBase* owner, const EditorLayout& editorLayout, ParameterTable table)
    : GuiEditor(owner), layout(editorLayout), parameters(table), background(nullptr) {
    // Hosts ask for the size before opening: it comes from the background's
    // header, which is not decoded until the editor first opens (a host that
    // scans plug-ins never pays for the picture). A missing background leaves
    // the editor at its nominal size, so hosts still get a window of the right size.
    std::int32_t width = layout.frame.width, height = layout.frame.height;
    if (!SkinBitmap::sizeOf(layout.frame.background, width, height)) {
        width = layout.frame.width;
        height = layout.frame.height;
    }
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.bottom = static_cast<std::int16_t>(height);
    editorRect.right = static_cast<std::int16_t>(width);

    // The bitmaps to load: every one a row draws, then the extra ones.
    const auto add = [this](std::int32_t number) {
        if (number == 0 || bitmapCount == kMaxBitmaps) return;
        for (std::size_t i = 0; i < bitmapCount; ++i)
            if (bitmapList[i] == number) return;
        bitmapList[bitmapCount++] = number;
    };
    for (const ControlSpec& row : layout.controls) {
        add(row.bitmap);
        add(row.bitmap2);
    }
    for (std::int32_t number : layout.alsoLoaded) add(number);
}

SkinnedEditor::~SkinnedEditor() {
    // The effect is going away: a drag still open ends without telling the host.
    if (window) window->detachEditor();
    closeView();
    if (background) background->release();
}

SkinBitmap* SkinnedEditor::bitmap(std::int32_t number) const {
    if (background && number == layout.frame.background) return background;
    for (std::size_t i = 0; i < bitmapCount; ++i)
        if (bitmapList[i] == number) return loaded[i];
    return nullptr;
}

bool SkinnedEditor::setsParameter(std::int32_t tag) const { return tag >= 0 && tag < effect->getAeffect()->numParams; }

float SkinnedEditor::defaultFor(const ControlSpec& row) const {
    if (row.defaultValue) return *row.defaultValue;
    if (row.tag >= 0 && static_cast<std::size_t>(row.tag) < parameters.size()) return parameters[row.tag].defaultValue;
    return 0.5f;
}

VstIntPtr SkinnedEditor::openView(void* parent) {
    const LifeToken self = lifeToken();
    if (keepsOpenWindow(parent)) return 1;
    if (!self) return 0;
    if (window) return 1;  // the host opened it again while the old one closed
    GuiEditor::openView(parent);
    if (!background) background = new (std::nothrow) SkinBitmap(layout.frame.background);  // kept from the first open on
    for (std::size_t i = 0; i < bitmapCount; ++i)
        if (!loaded[i]) loaded[i] = new (std::nothrow) SkinBitmap(bitmapList[i]);

    window = new (std::nothrow) EditorWindow({0, 0, editorRect.right, editorRect.bottom}, parent, this);
    if (window && parent && !window->getNativeHandle()) {
        // The host asked for a window inside its own and none could be made
        // (no display): say so rather than claim an editor nobody sees.
        window->detachEditor();
        delete window;
        window = nullptr;
    }
    if (!window) {
        releaseBitmaps();
        return 0;
    }
    window->setBackground(background);

    for (std::size_t i = 0; i < layout.controls.size() && i < kMaxControls; ++i) {
        ValueControl* c = makeControl(layout.controls[i]);
        if (!c) continue;
        c->setValue(effect->getParameter(layout.controls[i].source));
        if (window->addChild(c))
            controls[i] = c;
        else
            delete c;  // its reference stays empty
    }
    controlsLive.store(true);
    return 1;
}

ValueControl* SkinnedEditor::makeControl(const ControlSpec& s) {
    switch (s.kind) {
        case ControlKind::Toggle: return new (std::nothrow) ToggleButton(s.rect, this, s.tag, bitmap(s.bitmap));
        case ControlKind::VerticalFader:
        case ControlKind::HorizontalFader: {
            Fader* f = nullptr;
            if (s.kind == ControlKind::VerticalFader)
                f = new (std::nothrow) VerticalFader(s.rect, this, s.tag, s.minPos, s.maxPos, bitmap(s.bitmap2),
                                                     bitmap(s.bitmap), {0, 0}, s.style);
            else
                f = new (std::nothrow) HorizontalFader(s.rect, this, s.tag, s.minPos, s.maxPos, bitmap(s.bitmap2),
                                                       bitmap(s.bitmap), {0, 0}, s.style);
            if (f) {
                f->setHandleOffset(s.handleOffset);
                f->setDefaultValue(defaultFor(s));
            }
            return f;
        }
        case ControlKind::Display: {
            auto* d = new (std::nothrow) ValueDisplay(s.rect, nullptr, s.style);
            if (d) {
                d->setFontId(layout.readoutFont);
                d->setTextColor(layout.readoutColor);
                d->setConverter(s.converter);
            }
            return d;
        }
        case ControlKind::Meter:
            return new (std::nothrow) LedMeter(s.rect, bitmap(s.bitmap), bitmap(s.bitmap2), s.ledCount, s.style);
    }
    return nullptr;
}

void SkinnedEditor::closeView() {
    if (window) {
        // A drag in progress ends first, while the host can still hear of it;
        // it may close the editor, or the effect, from inside.
        const LifeToken self = lifeToken();
        window->endGesture();
        if (!self) return;
    }
    controlsLive.store(false);
    while (callsInFlight.load() != 0) std::this_thread::yield();
    delete std::exchange(window, nullptr);  // and every control with it
    for (ValueControl*& c : controls) c = nullptr;
    releaseBitmaps();
}

void SkinnedEditor::releaseBitmaps() {
    for (SkinBitmap*& b : loaded) {
        if (b) b->release();
        b = nullptr;
    }
}

void SkinnedEditor::onIdle() {
    if (window && readingsReady()) {
        for (std::size_t i = 0; i < layout.controls.size() && i < kMaxControls; ++i)
            if (controls[i] && layout.controls[i].live)
                controls[i]->setValue(effect->getParameter(layout.controls[i].source));
    }
    GuiEditor::onIdle();
}

void SkinnedEditor::parameterChanged(VstInt32 index, float) {
    callsInFlight.fetch_add(1);
    if (controlsLive.load()) {
        const std::uint32_t bit = parameterBit(index);
        for (std::size_t i = 0; bit && i < layout.controls.size() && i < kMaxControls; ++i)
            if (controls[i] && (layout.controls[i].follows & bit))
                controls[i]->setValue(effect->getParameter(layout.controls[i].source));
        requestRefresh();
    }
    callsInFlight.fetch_sub(1);
}

void SkinnedEditor::valueChanged(Canvas& canvas, ValueControl* control) {
    if (!control) return;
    const std::int32_t tag = control->getTag();
    if (setsParameter(tag)) {
        const LifeToken alive = control->lifeToken();
        effect->setParameterAndAutomate(tag, control->getValue());
        if (!alive) return;  // the host closed the editor, or the effect, when told
    }
    control->redrawIfDirty(canvas);
}

void SkinnedEditor::beginEdit(std::int32_t tag) {
    if (setsParameter(tag)) GuiEditor::beginEdit(tag);
}

void SkinnedEditor::endEdit(std::int32_t tag) {
    if (setsParameter(tag)) GuiEditor::endEdit(tag);
}
