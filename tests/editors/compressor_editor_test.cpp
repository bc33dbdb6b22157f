// The compressor's editor: linked ratio faders, the threshold default, the
// read-out texts, and meters held while the left input is silent.
#include <gtest/gtest.h>

#include "compressor_editor.h"
#include "compressor_parameters.h"
#include "compressor_plugin.h"
#include "editor_common_test.h"

using namespace edtest;
using namespace compressor;
using C = CompressorEditor;

namespace {

// Hands the shared EditorCommon suite a factory for a fresh compressor plus the positions of its
// threshold fader and mono switch.
EditorCase compressorCase() {
    return {"Compressor", [] { return std::unique_ptr<EffectBase>(new CompressorPlugin(recordingHost)); }, 374, 372,
            C::kThresholdFader, C::kMonoSwitch};
}

class CompressorEditorTest : public testing::Test {
protected:
    // Runs after the members are built, so host calls from construction and from opening the
    // editor are discarded.
    CompressorEditorTest() { clearHostCalls(); }
    CompressorPlugin plugin{recordingHost};
    AEffect* record = plugin.getAeffect();
    SkinnedEditor& editor = openHeadless(plugin);
    float value(std::size_t position) { return editor.control(position)->getValue(); }
    std::string text(std::size_t position) { return textOf(editor.control(position)); }
};

// Parallel to kMeterReadings: each meter control is paired with the plugin reading at the same
// index, so both arrays must keep the same order.
constexpr std::size_t kMeters[] = {C::kInputMeterLeft,  C::kInputMeterRight, C::kOutputMeterLeft,
                                   C::kOutputMeterRight, C::kGainMeterLeft,   C::kGainMeterRight};
constexpr VstInt32 kMeterReadings[] = {kInputLeftReading,  kInputRightReading, kOutputLeftReading,
                                       kOutputRightReading, kGainLeftReading,   kGainRightReading};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Compressor, EditorCommon, testing::Values(compressorCase()));

TEST_F(CompressorEditorTest, EitherRatioFaderMovesBothWithTheirReadOuts) {
    // Moving either ratio fader sets both, with equal read-outs; the text falls as the fader
    // rises, from "6.55" at 0 to "1.00" at 1.
    changeControl(editor, C::kRatioLeftFader, 0.4f);
    EXPECT_FLOAT_EQ(value(C::kRatioRightFader), value(C::kRatioLeftFader));
    EXPECT_NEAR(value(C::kRatioRightFader), 0.4f, 1e-6f);
    EXPECT_EQ(text(C::kRatioRightText), text(C::kRatioLeftText));
    changeControl(editor, C::kRatioRightFader, 0.0f);
    EXPECT_FLOAT_EQ(value(C::kRatioLeftFader), 0.0f);
    EXPECT_EQ(text(C::kRatioLeftText), "6.55");
    changeControl(editor, C::kRatioLeftFader, 1.0f);
    EXPECT_EQ(text(C::kRatioRightText), "1.00");
}

TEST_F(CompressorEditorTest, AControlClickOnTheThresholdSetsItsDefault) {
    // Goes through the AEffect entry point, as a host would; 0.2 is away from the default, so the
    // click's effect can be seen.
    record->setParameter(record, kThreshold, 0.2f);
    controlClick(editor, C::kThresholdFader);
    EXPECT_FLOAT_EQ(plugin.getParameter(kThreshold), 0.8f);
    // The default of 0.8 reads −15.7; the range ends at "-30.0" for 0 and "-0.0" for 1.
    EXPECT_EQ(text(C::kThresholdText), "-15.7");
    record->setParameter(record, kThreshold, 0.0f);
    EXPECT_EQ(text(C::kThresholdText), "-30.0");
    record->setParameter(record, kThreshold, 1.0f);
    EXPECT_EQ(text(C::kThresholdText), "-0.0");
}

TEST_F(CompressorEditorTest, TimeReadOutsFollowTheirFadersInMilliseconds) {
    EXPECT_EQ(text(C::kAttackText), "50");
    record->setParameter(record, kAttack, 0.0f);
    // Attack 0 prints two digits, "00".
    EXPECT_EQ(text(C::kAttackText), "00");
    // A text control's value mirrors the plugin's matching reading parameter.
    EXPECT_FLOAT_EQ(value(C::kAttackText), plugin.getParameter(kAttackReading));
    record->setParameter(record, kRelease, 0.5f);
    EXPECT_FLOAT_EQ(value(C::kReleaseText), plugin.getParameter(kReleaseReading));
    for (auto [position, index] : {std::pair{C::kAttackText, kAttack}, {C::kReleaseText, kRelease},
                                   {C::kThresholdText, kThreshold}, {C::kRatioLeftText, kRatioLeft},
                                   {C::kMasterText, kMasterLevel}}) {
        // Zeroed and one longer than the VST limit, so the host text is always terminated.
        char host[kVstMaxParamStrLen + 1] = {};
        dispatch(plugin, effGetParamDisplay, index, 0, host);
        EXPECT_EQ(text(position), host) << index;
    }
    record->setParameter(record, kMasterLevel, 0.25f);
    // Master 0.25 reads −5.0.
    EXPECT_EQ(text(C::kMasterText), "-5.0");
}

TEST_F(CompressorEditorTest, MetersStayUntilTheLeftInputHasAPeak) {
    // 0.25 is a marker: any meter the idle writes would lose it.
    for (std::size_t m : kMeters) editor.control(m)->setValue(0.25f);  // marks what the idle must not touch
    // Before the first block the left input peak is exactly 0.
    ASSERT_EQ(plugin.meter(CompressorEffect::kInputLeft), 0.0f);
    dispatch(plugin, effEditIdle);
    for (std::size_t m : kMeters) EXPECT_FLOAT_EQ(value(m), 0.25f) << m;

    // Audio on both channels gives the left input a peak, so the next idle copies all six
    // readings.
    runAudio(plugin, 0.9f, 0.9f);
    dispatch(plugin, effEditIdle);
    for (std::size_t i = 0; i < std::size(kMeters); ++i)
        EXPECT_FLOAT_EQ(value(kMeters[i]), plugin.getParameter(kMeterReadings[i])) << i;
    EXPECT_GT(value(C::kInputMeterLeft), 0.0f);
    EXPECT_LT(value(C::kGainMeterLeft), 1.0f);  // loud enough to be compressed
}
