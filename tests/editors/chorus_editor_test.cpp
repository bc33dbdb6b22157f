// The chorus's editor: the flanger's window showing the chorus's pan rate on
// its tag-2 fader, and a pan read-out that swings once the pan LFO runs.
#include <gtest/gtest.h>

#include <set>

#include "chorus_editor.h"
#include "chorus_plugin.h"
#include "editor_common_test.h"

using namespace edtest;
using namespace modulated;
using M = ModulatedEditor;

namespace {

// Hands the shared EditorCommon suite a factory for a fresh chorus plus the positions of its mix
// fader and mono button.
EditorCase chorusCase() {
    return {"Chorus", [] { return std::unique_ptr<EffectBase>(new ChorusPlugin(recordingHost)); }, 438, 349,
            M::kMixFader, M::kMonoButton};
}

class ChorusEditorTest : public testing::Test {
protected:
    // The body runs after the members are built, so host calls made while creating the plugin and
    // opening the editor are discarded and callsOf sees only the test's own.
    ChorusEditorTest() { clearHostCalls(); }
    ChorusPlugin plugin{recordingHost};
    AEffect* record = plugin.getAeffect();
    // Depends on plugin being declared, and so built, before it.
    SkinnedEditor& editor = openHeadless(plugin);
    float value(std::size_t position) { return editor.control(position)->getValue(); }
    std::string text(std::size_t position) { return textOf(editor.control(position)); }
    // Pan read-out values over a second of audio, one idle every 50 ms.
    std::set<float> panReadOuts() {
        std::set<float> seen;
        for (int i = 0; i < 20; ++i) {
            runAudio(plugin, 0.5f, 0.5f, 2205);
            dispatch(plugin, effEditIdle);
            seen.insert(value(M::kPanReadOut));
        }
        return seen;
    }
};

}  // namespace

// Runs the shared editor tests against the chorus.
INSTANTIATE_TEST_SUITE_P(Chorus, EditorCommon, testing::Values(chorusCase()));

TEST_F(ChorusEditorTest, OpensOnTheFirstProgram) {
    EXPECT_TRUE(dynamic_cast<ChorusEditor*>(&editor));
    EXPECT_FLOAT_EQ(value(M::kRateFader), 0.02f);
    EXPECT_EQ(text(M::kRateText), "1");
    EXPECT_FLOAT_EQ(value(M::kDepthFader), 0.5f);
    EXPECT_EQ(text(M::kDepthText), "50");
    EXPECT_FLOAT_EQ(value(M::kFeedbackFader), 0.0f);  // the pan rate
    EXPECT_EQ(text(M::kFeedbackText), "0");
    EXPECT_FLOAT_EQ(value(M::kMixFader), 0.5f);
    EXPECT_EQ(text(M::kMixText), "50");
    EXPECT_EQ(text(M::kGainText), "0.0");
    EXPECT_FLOAT_EQ(value(M::kPanLeftFader), 1.0f);
    EXPECT_FLOAT_EQ(value(M::kPanRightFader), 1.0f);
    EXPECT_FLOAT_EQ(value(M::kMonoButton), 0.0f);
}

TEST_F(ChorusEditorTest, PanChorusMovesThePanFadersAndSwingsThePanReadOut) {
    // Program 3 turns on pan movement: pan rate 0.02, shown as "1", with both pan faders at the
    // centre.
    EXPECT_EQ(panReadOuts().size(), 1u);  // pan rate 0: the read-out stays put
    dispatch(plugin, effSetProgram, 0, 3);
    EXPECT_FLOAT_EQ(value(M::kFeedbackFader), 0.02f);
    EXPECT_EQ(text(M::kFeedbackText), "1");
    EXPECT_FLOAT_EQ(value(M::kPanLeftFader), 0.5f);
    EXPECT_FLOAT_EQ(value(M::kPanRightFader), 0.5f);
    EXPECT_GT(panReadOuts().size(), 5u);
}

TEST_F(ChorusEditorTest, TheTagTwoFaderSetsThePanRate) {
    // changeControl acts like a user's drag; exactly one automate call must follow, carrying the
    // kPanRate index.
    changeControl(editor, M::kFeedbackFader, 0.4f);
    EXPECT_FLOAT_EQ(plugin.getParameter(kPanRate), 0.4f);
    EXPECT_EQ(text(M::kFeedbackText), "40");
    const auto automations = callsOf(audioMasterAutomate);
    ASSERT_EQ(automations.size(), 1u);
    EXPECT_EQ(automations[0].index, kPanRate);
}
