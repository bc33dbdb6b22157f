/*
 * Helpers that drive an effect through its AEffect record. dispatch forwards an opcode to the
 * record's dispatcher. openHeadless opens the editor with no parent and paints it once.
 * changeControl, click and controlClick reproduce what a drag or click reports. runAudio feeds a
 * sine through processReplacing. When the editor, window or control is missing, they throw
 * runtime_error, so a test fails with a message instead of dereferencing null.
 */
#include "editor_test_support.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "editor_window.h"

namespace edtest {

VstIntPtr dispatch(EffectBase& effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    AEffect* record = effect.getAeffect();
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

SkinnedEditor& editorOf(EffectBase& effect) {
    // The cast yields null when the effect has no editor or its editor is another type.
    auto* editor = dynamic_cast<SkinnedEditor*>(effect.editorObject());
    if (!editor) throw std::runtime_error("the effect has no skinned editor");
    return *editor;
}

SkinnedEditor& openHeadless(EffectBase& effect) {
    if (dispatch(effect, effEditOpen) != 1) throw std::runtime_error("effEditOpen failed");
    SkinnedEditor& editor = editorOf(effect);
    // One paint, so the window has drawn before a test reads it.
    editor.getWindow()->paint();
    return editor;
}

std::string textOf(const ValueControl* control) {
    const auto* display = dynamic_cast<const ValueDisplay*>(control);
    // Anything that is not a ValueDisplay gives this marker instead of text.
    if (!display) return "(not a read-out)";
    char text[ValueDisplay::kTextSize];
    display->formatText(text);
    return text;
}

void changeControl(SkinnedEditor& editor, std::size_t position, float value) {
    EditorWindow* window = editor.getWindow();
    ValueControl* control = editor.control(position);
    if (!window || !control) throw std::runtime_error("no such control");
    // The value is set first, then the editor is told through a canvas on the backing surface.
    // This is the path a drag's report takes, with no pointer events involved.
    control->setValue(value);
    Canvas canvas(window, window->backingSurface(), 0);
    editor.valueChanged(canvas, control);
}

namespace {
void clickWith(SkinnedEditor& editor, std::size_t position, MouseButtons buttons) {
    EditorWindow* window = editor.getWindow();
    ValueControl* control = editor.control(position);
    if (!window || !control) throw std::runtime_error("no such control");
    const PixelRect& r = control->getBounds();
    // Press and release happen at the same centre point with no move in between.
    const PixelPoint middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    window->pointerDown(middle, buttons);
    window->pointerUp(middle, 0);
}
}  // namespace

void controlClick(SkinnedEditor& editor, std::size_t position) {
    clickWith(editor, position, kMouseLeft | kMouseControl);
}

void click(SkinnedEditor& editor, std::size_t position) { clickWith(editor, position, kMouseLeft); }

void runAudio(EffectBase& effect, float leftPeak, float rightPeak, int frames) {
    std::vector<float> inL(static_cast<std::size_t>(frames)), inR(inL.size()), outL(inL.size()), outR(inL.size());
    for (int i = 0; i < frames; ++i) {
        // A 441 Hz sine at 44100 Hz is exactly 100 samples per cycle. Each channel is scaled by
        // its own peak.
        const float s = static_cast<float>(std::sin(2.0 * 3.141592653589793 * 441.0 * i / 44100.0));
        inL[static_cast<std::size_t>(i)] = leftPeak * s;
        inR[static_cast<std::size_t>(i)] = rightPeak * s;
    }
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    AEffect* record = effect.getAeffect();
    // Fed in blocks of 441 frames. The default 4410 gives ten blocks, and 1000 frames would give
    // 441, 441 and 118.
    for (int done = 0; done < frames; done += 441) {
        const int n = std::min(441, frames - done);
        float* blockIn[] = {in[0] + done, in[1] + done};
        float* blockOut[] = {out[0] + done, out[1] + done};
        record->processReplacing(record, blockIn, blockOut, n);
    }
}

}  // namespace edtest
