// The flanger's editor: what it shows after construction, its read-out
// texts, the mirrored pan faders, the control-click defaults, and the
// read-out faders and meters that move once audio has run.
#include <gtest/gtest.h>

#include "editor_common_test.h"
#include "editor_window.h"
#include "flanger_editor.h"
#include "flanger_plugin.h"

using namespace edtest;
using namespace modulated;
using M = ModulatedEditor;

namespace {

// The flanger's window is 438 by 349. The gain fader is the fader dragged under X, and the mono
// button is the switch clicked.
EditorCase flangerCase() {
    return {"Flanger", [] { return std::unique_ptr<EffectBase>(new FlangerPlugin(recordingHost)); }, 438, 349,
            M::kGainFader, M::kMonoButton};
}

// Members are initialised in declaration order, so plugin must come before record and editor. The
// constructor body runs after all of them, so it clears the calls recorded while the plugin was
// built and the editor opened.
class FlangerEditorTest : public testing::Test {
protected:
    FlangerEditorTest() { clearHostCalls(); }
    FlangerPlugin plugin{recordingHost};
    AEffect* record = plugin.getAeffect();
    SkinnedEditor& editor = openHeadless(plugin);
    float value(std::size_t position) { return editor.control(position)->getValue(); }
    std::string text(std::size_t position) { return textOf(editor.control(position)); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Flanger, EditorCommon, testing::Values(flangerCase()));

// Rate 0.02 shows as "1" because the percent text truncates.
TEST_F(FlangerEditorTest, OpensOnTheFirstProgram) {
    EXPECT_FLOAT_EQ(value(M::kRateFader), 0.02f);
    EXPECT_FLOAT_EQ(value(M::kDepthFader), 0.5f);
    EXPECT_FLOAT_EQ(value(M::kFeedbackFader), 0.5f);
    EXPECT_FLOAT_EQ(value(M::kMixFader), 0.5f);
    EXPECT_FLOAT_EQ(value(M::kGainFader), 0.5f);
    EXPECT_FLOAT_EQ(value(M::kPanLeftFader), 0.0f);
    EXPECT_FLOAT_EQ(value(M::kPanRightFader), 0.0f);
    EXPECT_FLOAT_EQ(value(M::kMonoButton), 0.0f);
    EXPECT_EQ(text(M::kRateText), "1");
    EXPECT_EQ(text(M::kDepthText), "50");
    EXPECT_EQ(text(M::kFeedbackText), "50");
    EXPECT_EQ(text(M::kMixText), "50");
    EXPECT_EQ(text(M::kGainText), "0.0");
    // Before any audio the read-out faders show the readings' first values.
    EXPECT_FLOAT_EQ(value(M::kLfoReadOut), 0.0f);
    EXPECT_FLOAT_EQ(value(M::kDepthReadOut), 0.0f);
    EXPECT_FLOAT_EQ(value(M::kPanReadOut), 1.0f);
}

// 0.7f is stored just below 0.7, so the percent truncates to 69, and 0.9f likewise to 89. The
// read-out maps 0 to 1 linearly onto -10 to 10, e.g. 0.25 gives -5.0. The host text comes from
// effGetParamDisplay instead.
TEST_F(FlangerEditorTest, PercentTextsTruncateAndTheGainScaleRunsFromMinusTenToTen) {
    for (const auto& [v, shown] : {std::pair{0.7f, "69"}, {0.9f, "89"}, {0.02f, "1"}, {0.5f, "50"}, {1.0f, "100"}}) {
        record->setParameter(record, kMix, v);
        EXPECT_EQ(text(M::kMixText), shown) << v;
    }
    // The read-out keeps the skin's scale; hosts get decibels.
    for (const auto& [v, shown, host] : {std::tuple{0.25f, "-5.0", "-6.0"}, {1.0f, "10.0", "20.8"},
                                         {0.5f, "0.0", "0.0"}, {0.0f, "-10.0", "-inf"}}) {
        record->setParameter(record, kGain, v);
        EXPECT_EQ(text(M::kGainText), shown) << v;
        char hostText[kVstMaxParamStrLen + 1] = {};
        dispatch(plugin, effGetParamDisplay, kGain, 0, hostText);
        EXPECT_STREQ(hostText, host) << v;
    }
}

// Either pan fader writes the pan parameter and sets its twin to the same value.
TEST_F(FlangerEditorTest, EitherPanFaderMovesTheOther) {
    changeControl(editor, M::kPanLeftFader, 0.7f);
    EXPECT_FLOAT_EQ(value(M::kPanRightFader), 0.7f);
    changeControl(editor, M::kPanRightFader, 0.2f);
    EXPECT_FLOAT_EQ(value(M::kPanLeftFader), 0.2f);
    EXPECT_FLOAT_EQ(plugin.getParameter(kPan), 0.2f);
}

// Every fader is first set to 0.9. A control-click then writes its default with exactly one
// automate and no beginEdit. For pan the default is 0.5, although the first program starts pan at
// 0.
TEST_F(FlangerEditorTest, AControlClickSetsEachFadersDefault) {
    for (const auto& [position, index, expected] :
         {std::tuple{M::kRateFader, kRate, 0.03f}, {M::kDepthFader, kDepth, 0.5f}, {M::kMixFader, kMix, 0.5f},
          {M::kGainFader, kGain, 0.5f}, {M::kFeedbackFader, kFeedback, 0.5f}, {M::kPanLeftFader, kPan, 0.5f}}) {
        record->setParameter(record, index, 0.9f);
        clearHostCalls();
        controlClick(editor, position);
        EXPECT_FLOAT_EQ(plugin.getParameter(index), expected) << index;
        const auto automations = callsOf(audioMasterAutomate);
        ASSERT_EQ(automations.size(), 1u) << index;
        EXPECT_FLOAT_EQ(automations[0].opt, expected);
        EXPECT_TRUE(callsOf(audioMasterBeginEdit).empty());
    }
    // The rate text truncates 0.03f × 100 to 2.
    EXPECT_EQ(text(M::kRateText), "2");  // 0.03 as a float lies just below 0.03
}

// A drag on a read-out fader moves only that control. It makes no host call and leaves its reading
// at 0. After runAudio, one idle copies every reading into its read-out fader or meter, and
// parameterChanged with a reading's index is ignored.
TEST_F(FlangerEditorTest, ReadOutFadersAndMetersMoveOnlyOnceAudioHasRun) {
    // Dragging a read-out fader changes nothing in the effect...
    EditorWindow& window = *editor.getWindow();
    const PixelRect& lfo = editor.control(M::kLfoReadOut)->getBounds();
    const int x = (lfo.left + lfo.right) / 2;
    window.pointerDown({x, lfo.bottom - 1}, kMouseLeft);
    window.pointerMoved({x, lfo.top + 30}, kMouseLeft);
    window.pointerUp({x, lfo.top + 30}, 0);
    // The drag ended 30 pixels below the top, so the value lies in the upper half.
    EXPECT_GT(value(M::kLfoReadOut), 0.5f);
    EXPECT_TRUE(hostCalls().empty());  // no gesture, no automation
    EXPECT_FLOAT_EQ(plugin.getParameter(kLfoReading), 0.0f);
    // ...and before the first processed frame the idle leaves it alone.
    dispatch(plugin, effEditIdle);
    EXPECT_GT(value(M::kLfoReadOut), 0.5f);

    runAudio(plugin, 0.8f, 0.5f);
    ASSERT_NE(plugin.getParameter(kLfoReading), 0.0f);
    dispatch(plugin, effEditIdle);
    for (auto [position, reading] : {std::pair{M::kLfoReadOut, kLfoReading}, {M::kDepthReadOut, kDepthReading},
                                     {M::kPanReadOut, kPanReading}, {M::kOutputMeterLeft, kMeterLeft},
                                     {M::kOutputMeterRight, kMeterRight}})
        EXPECT_FLOAT_EQ(value(position), plugin.getParameter(reading)) << reading;
    EXPECT_GT(value(M::kOutputMeterLeft), 0.0f);
    editor.parameterChanged(kMeterLeft, 0.0f);  // readings are not parameters
    EXPECT_GT(value(M::kOutputMeterLeft), 0.0f);
}
