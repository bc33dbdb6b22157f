// The delay's editor: a fresh instance's read-outs, the mirrored cross-mix
// faders, values read back from the engine, and meters held until the left
// channel has a peak.
#include <gtest/gtest.h>

#include <cstdlib>

#include "delay_editor.h"
#include "delay_parameters.h"
#include "delay_plugin.h"
#include "editor_common_test.h"

using namespace edtest;
using namespace delay;
using D = DelayEditor;

namespace {

// Hands the shared EditorCommon suite a factory for a fresh delay plus the positions of its left
// level fader and mono switch.
EditorCase delayCase() {
    return {"Delay", [] { return std::unique_ptr<EffectBase>(new DelayPlugin(recordingHost)); }, 530, 379,
            D::kLevelFaderLeft, D::kMonoSwitch};
}

class DelayEditorTest : public testing::Test {
protected:
    // Runs after the members are built, so host calls from construction and from opening the
    // editor are discarded.
    DelayEditorTest() { clearHostCalls(); }
    DelayPlugin plugin{recordingHost};
    AEffect* record = plugin.getAeffect();
    SkinnedEditor& editor = openHeadless(plugin);
    float value(std::size_t position) { return editor.control(position)->getValue(); }
    std::string text(std::size_t position) { return textOf(editor.control(position)); }
    // Only for positions holding a Fader; for any other control, dynamic_cast yields null.
    int handleOf(std::size_t position) { return dynamic_cast<Fader*>(editor.control(position))->getHandlePosition(); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Delay, EditorCommon, testing::Values(delayCase()));

TEST_F(DelayEditorTest, AFreshInstanceShowsItsFactoryValues) {
    // A fresh delay of 0.5 shows "1000" on the skin, while the host's display reads "500.0".
    EXPECT_EQ(text(D::kDelayTextLeft), "1000");
    EXPECT_EQ(text(D::kDelayTextRight), "1000");
    EXPECT_EQ(text(D::kFeedbackTextLeft), "20");
    EXPECT_EQ(text(D::kFeedbackTextRight), "20");
    EXPECT_EQ(text(D::kLevelTextLeft), "75");
    EXPECT_EQ(text(D::kLevelTextRight), "75");
    EXPECT_FLOAT_EQ(value(D::kFilterSwitchLeft), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kFilterSwitchRight), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kMonoSwitch), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kFilterFaderLeft), 0.55f);
    EXPECT_FLOAT_EQ(value(D::kFilterFaderRight), 0.55f);
    // The percentages are the host's texts too; the delay time is on the
    // skin's scale here and in milliseconds for the host.
    for (auto [position, index] : {std::pair{D::kFeedbackTextRight, kFeedbackRight}, {D::kLevelTextLeft, kLevelLeft}}) {
        char host[kVstMaxParamStrLen + 1] = {};
        dispatch(plugin, effGetParamDisplay, index, 0, host);
        EXPECT_EQ(text(position), host) << index;
    }
}

TEST_F(DelayEditorTest, TheCrossMixFadersMoveTogetherAsMirrorImages) {
    // One drag sets both halves of the cross-mix pair to the same value.
    changeControl(editor, D::kCrossMixFader, 0.3f);
    EXPECT_FLOAT_EQ(value(D::kCrossMixMirror), 0.3f);
    dispatch(plugin, effEditIdle);
    // The handles are read after an idle; measured from opposite ends, 113 on the left fader and
    // 258 on the mirror, they must sit within one step of each other.
    const int fromLeftEnd = handleOf(D::kCrossMixFader) - 113;
    const int fromRightEnd = 258 - handleOf(D::kCrossMixMirror);
    EXPECT_EQ(fromLeftEnd, 21);
    EXPECT_LE(std::abs(fromLeftEnd - fromRightEnd), 1);
    // A control-click sets each half's own default: 0 from the left, 1 from the right.
    controlClick(editor, D::kCrossMixMirror);
    EXPECT_FLOAT_EQ(plugin.getParameter(kCrossMix), 1.0f);
    controlClick(editor, D::kCrossMixFader);
    EXPECT_FLOAT_EQ(plugin.getParameter(kCrossMix), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kCrossMixMirror), 0.0f);
}

TEST_F(DelayEditorTest, AControlClickSetsTheFreshValueExceptOnTheFilters) {
    // Each row gives a control, its parameter and the value a control-click must give. The left
    // filter's 0.5 differs from the fresh 0.55 that the other file's start-up test expects.
    for (const auto& [position, index, expected] :
         {std::tuple{D::kLevelFaderLeft, kLevelLeft, 0.75f}, {D::kFeedbackFaderRight, kFeedbackRight, 0.2f},
          {D::kDelayFaderLeft, kDelayLeft, 0.5f}, {D::kDryFaderRight, kDryRight, 0.0f},
          {D::kFilterFaderLeft, kFilterLeft, 0.5f}}) {
        // 0.9 is set first, so every reset can be seen.
        record->setParameter(record, index, 0.9f);
        controlClick(editor, position);
        EXPECT_FLOAT_EQ(plugin.getParameter(index), expected) << index;
    }
}

TEST_F(DelayEditorTest, ControlsShowTheEnginesValuesNotTheDraggedOnes) {
    changeControl(editor, D::kFilterFaderLeft, 0.01f);
    // The faders show the engine's clamped values: 0.01 on the filter becomes 0.05, and 0 on the
    // delay becomes 0.0001, which prints as "0".
    EXPECT_FLOAT_EQ(value(D::kFilterFaderLeft), 0.05f);
    changeControl(editor, D::kDelayFaderRight, 0.0f);
    EXPECT_FLOAT_EQ(value(D::kDelayFaderRight), 0.0001f);
    EXPECT_EQ(text(D::kDelayTextRight), "0");
    const auto automations = callsOf(audioMasterAutomate);
    // One automate call for each drag, each carrying the dragged value rather than the clamped
    // one.
    ASSERT_EQ(automations.size(), 2u);
    EXPECT_FLOAT_EQ(automations[0].opt, 0.01f);  // the host hears what the user did
}

TEST_F(DelayEditorTest, MetersWaitForAPeakOnTheLeft) {
    // The left echo arrives after two seconds, the right one after 20 ms.
    record->setParameter(record, kDelayLeft, 1.0f);
    record->setParameter(record, kDelayRight, 0.01f);
    runAudio(plugin, 0.8f, 0.8f, 22050);
    // 22050 frames is half a second, well short of the left offset, so the left peak stays exactly
    // 0 while the right meter already reads above 0.
    ASSERT_EQ(plugin.peak(0), 0.0f);
    ASSERT_GT(plugin.getParameter(kMeterRight), 0.0f);
    dispatch(plugin, effEditIdle);
    // Although the right reading is above 0, the idle leaves both meters alone until the left has
    // a peak.
    EXPECT_FLOAT_EQ(value(D::kOutputMeterLeft), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kOutputMeterRight), 0.0f);

    // The ring already holds the previous run's input, so with a 20 ms left offset that input
    // reaches the left output and raises its peak.
    record->setParameter(record, kDelayLeft, 0.01f);
    runAudio(plugin, 0.8f, 0.8f);
    dispatch(plugin, effEditIdle);
    EXPECT_GT(value(D::kOutputMeterLeft), 0.0f);
    EXPECT_FLOAT_EQ(value(D::kOutputMeterLeft), plugin.getParameter(kMeterLeft));
    EXPECT_FLOAT_EQ(value(D::kOutputMeterRight), plugin.getParameter(kMeterRight));
}
