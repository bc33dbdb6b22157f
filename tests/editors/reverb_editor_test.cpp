// The reverb's editor: read-out texts, the mirrored width faders, the mono
// button and the input meters that every idle feeds.
#include <gtest/gtest.h>

#include "editor_common_test.h"
#include "editor_window.h"
#include "reverb_editor.h"
#include "reverb_parameters.h"
#include "reverb_plugin.h"

using namespace edtest;
using namespace reverb;
using E = ReverbEditor;

namespace {

// Tests the reverb's editor in a headless window. Each test opens the editor on a new plug-in
// through the fixture, drives a parameter, program, click or pointer event, and then checks
// control values, read-out texts and the host calls recorded by recordingHost. reverbCase gives
// the shared EditorCommon suite the plug-in's name, a factory that builds it on recordingHost, the
// window size 530 by 379, and two control positions. The meter controls are read only after an
// effEditIdle dispatch, because that is where they take their values.
EditorCase reverbCase() {
    return {"Reverb", [] { return std::unique_ptr<EffectBase>(new ReverbPlugin(recordingHost)); }, 530, 379,
            E::kWetMixFader, E::kMonoButton};
}

class ReverbEditorTest : public testing::Test {
protected:
    // The constructor body runs after the members below are built, so host calls made while
    // creating the plug-in and opening the editor are cleared, and each test sees only the calls
    // it causes.
    ReverbEditorTest() { clearHostCalls(); }
    ReverbPlugin plugin{recordingHost};
    // Parameters set through record take the host's path into the plug-in rather than calling the
    // editor directly.
    AEffect* record = plugin.getAeffect();
    SkinnedEditor& editor = openHeadless(plugin);
    // Reads the shown text of the control at an editor position, such as E::kLowShelfText.
    std::string text(std::size_t position) { return textOf(editor.control(position)); }
};

}  // namespace

// Runs the shared EditorCommon checks once, with the reverb's case as the parameter.
INSTANTIATE_TEST_SUITE_P(Reverb, EditorCommon, testing::Values(reverbCase()));

TEST_F(ReverbEditorTest, ReadOutsShowTheTextsOfTheirParameters) {
    // Both shelves map 0..1 linearly onto -20..20: 0.25 gives -10.0 and 0.5 gives 0.0, always with
    // one decimal.
    for (const auto& [value, shown] : {std::pair{0.5f, "0.0"}, {0.0f, "-20.0"}, {1.0f, "20.0"}, {0.25f, "-10.0"}}) {
        record->setParameter(record, kLowShelf, value);
        record->setParameter(record, kHighShelf, value);
        EXPECT_EQ(text(E::kLowShelfText), shown);
        EXPECT_EQ(text(E::kHighShelfText), shown);
    }
    record->setParameter(record, kRoomSize, 0.0f);
    // Room size reads 700 at 0 and 980 at 1, with no decimals.
    EXPECT_EQ(text(E::kRoomSizeText), "700");
    record->setParameter(record, kRoomSize, 1.0f);
    EXPECT_EQ(text(E::kRoomSizeText), "980");
    // Big Ambience: a pre-delay of 0.32 lies just below 0.32 as a float.
    dispatch(plugin, effSetProgram, 0, 1);
    // The expected 159 pins that shortfall: the text follows the stored float, not the nominal
    // value.
    EXPECT_EQ(text(E::kPreDelayText), "159");
    EXPECT_EQ(text(E::kRoomSizeText), "972");
    EXPECT_EQ(text(E::kDampingText), "68");
    EXPECT_EQ(text(E::kWetMixText), "50");
    // The read-outs and the host's display texts are one and the same.
    for (auto [position, index] : {std::pair{E::kWetMixText, kWetMix}, {E::kPreDelayText, kPreDelay},
                                   {E::kDampingText, kDamping}, {E::kRoomSizeText, kRoomSize},
                                   {E::kLowShelfText, kLowShelf}, {E::kHighShelfText, kHighShelf}}) {
        // The buffer holds kVstMaxParamStrLen characters plus the terminator, zeroed so a text the
        // plug-in never writes compares as empty.
        char host[kVstMaxParamStrLen + 1] = {};
        dispatch(plugin, effGetParamDisplay, index, 0, host);
        // Any difference between the editor's formatting and the host's display text fails here,
        // tagged with the parameter index.
        EXPECT_EQ(text(position), host) << index;
    }
}

TEST_F(ReverbEditorTest, TheLeftWidthFaderDraggedToItsLeftEndMovesItsMirrorToTheRightEnd) {
    EditorWindow& window = *editor.getWindow();
    const PixelRect& left = editor.control(E::kWidthLeftFader)->getBounds();
    // The press and drag stay on the fader's vertical middle, so every pointer event lands inside
    // the control.
    const int y = (left.top + left.bottom) / 2;
    // Starting the width at 0.3 means the drag has to move it to reach 1.
    record->setParameter(record, kWidth, 0.3f);
    // Pressing at the right edge and releasing at the left edge takes the left fader to its far
    // end, which stands for the maximum width.
    window.pointerDown({left.right, y}, kMouseLeft);
    window.pointerMoved({left.left, y}, kMouseLeft);
    window.pointerUp({left.left, y}, 0);
    EXPECT_FLOAT_EQ(plugin.getParameter(kWidth), 1.0f);
    // The mirrored right fader already holds the new value before any idle.
    EXPECT_FLOAT_EQ(editor.control(E::kWidthRightFader)->getValue(), 1.0f);
    // The handle positions are read after an idle; 113 and 258 are the pixel positions at full
    // width.
    dispatch(plugin, effEditIdle);
    // As the width rises both handles move away from the centre.
    EXPECT_EQ(dynamic_cast<Fader*>(editor.control(E::kWidthLeftFader))->getHandlePosition(), 113);
    EXPECT_EQ(dynamic_cast<Fader*>(editor.control(E::kWidthRightFader))->getHandlePosition(), 258);
    // Only the last automate call is checked, because the drag may report intermediate widths on
    // the way to 1.
    const auto automations = callsOf(audioMasterAutomate);
    ASSERT_FALSE(automations.empty());
    EXPECT_EQ(automations.back().index, kWidth);
    EXPECT_FLOAT_EQ(automations.back().opt, 1.0f);
}

TEST_F(ReverbEditorTest, TheMonoButtonTogglesTheMonoInputAndTellsTheHost) {
    // Each click flips the mono input, so two clicks return it to 0 and produce exactly two
    // automate calls: on, then off.
    click(editor, E::kMonoButton);
    EXPECT_FLOAT_EQ(plugin.getParameter(kMonoInput), 1.0f);
    click(editor, E::kMonoButton);
    EXPECT_FLOAT_EQ(plugin.getParameter(kMonoInput), 0.0f);
    const auto automations = callsOf(audioMasterAutomate);
    ASSERT_EQ(automations.size(), 2u);
    EXPECT_EQ(automations[0].index, kMonoInput);
    EXPECT_FLOAT_EQ(automations[0].opt, 1.0f);
    EXPECT_FLOAT_EQ(automations[1].opt, 0.0f);
}

TEST_F(ReverbEditorTest, MetersMoveOnEveryIdleAndOnlyThere) {
    // Audio with a louder left channel leaves the left meter above the right one.
    runAudio(plugin, 0.8f, 0.2f);
    const float left = plugin.getParameter(kMeterLeft), right = plugin.getParameter(kMeterRight);
    ASSERT_GT(left, 0.0f);
    ASSERT_GT(left, right);
    // Processing audio alone does not move the meter control.
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterLeft)->getValue(), 0.0f);
    editor.parameterChanged(kMeterLeft, 1.0f);  // a meter index only asks for a refresh
    editor.parameterChanged(kMeterRight, 1.0f);
    // The 1.0 passed for a meter index is ignored: a refresh is requested, but both controls keep
    // 0.
    EXPECT_TRUE(editor.isRefreshRequested());
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterLeft)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterRight)->getValue(), 0.0f);
    // The idle copies the current meter parameters into the meter controls.
    dispatch(plugin, effEditIdle);
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterLeft)->getValue(), left);
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterRight)->getValue(), right);
    // Every idle, whatever the level: silence brings them back down.
    for (int i = 0; i < 10; ++i) runAudio(plugin, 0.0f, 0.0f);
    dispatch(plugin, effEditIdle);
    // After ten silent blocks the meter has decayed, and the control still equals the parameter,
    // so the idle copies lower levels too.
    EXPECT_FLOAT_EQ(editor.control(E::kInputMeterLeft)->getValue(), plugin.getParameter(kMeterLeft));
    EXPECT_LT(editor.control(E::kInputMeterLeft)->getValue(), left);
}

TEST_F(ReverbEditorTest, AControlClickPutsEveryFaderAtTheMiddleWhateverTheFreshProgramHolds) {
    // The fresh program holds pre-delay 0, room size 0.95 and width 1.
    for (const auto& [position, index] : {std::pair{E::kPreDelayFader, kPreDelay}, {E::kRoomSizeFader, kRoomSize},
                                          {E::kWidthLeftFader, kWidth}, {E::kWetMixFader, kWetMix},
                                          {E::kBalanceFader, kBalance}, {E::kLowShelfFader, kLowShelf}}) {
        // Moving each parameter to 0.9 first shows that 0.5 comes from the control-click, not from
        // its previous value.
        record->setParameter(record, index, 0.9f);
        controlClick(editor, position);
        // The width is checked through its left fader; every listed fader returns to 0.5.
        EXPECT_FLOAT_EQ(plugin.getParameter(index), 0.5f) << index;
    }
}
