/*
 * Describes the compressor window as a table of controls tied to skin positions and parameters. It
 * also decides when the meters begin to follow the effect. Some displays follow more than their
 * own parameter: attack and release read-outs show engine readings and are refreshed when the
 * matching fader moves, and every ratio control refreshes when either ratio changes.
 */
#include "compressor_editor.h"

#include "compressor_effect.h"
#include "compressor_parameters.h"
#include "compressor_skin.h"

using namespace compressor;

namespace {

// A mask of both ratio parameters. setParameter writes either ratio to both channels, so every
// ratio control must redraw together.
constexpr std::uint32_t kRatios = parameterBit(kRatioLeft) | parameterBit(kRatioRight);
// The order here must match the CompressorEditor::Control enum, which is the index control() uses.
// The static_asserts check only the count, not the order.
constexpr ControlSpec kControls[] = {
    toggleButton(kMono, skin::kMonoSwitch),
    fader(kAttack, skin::kAttackFader),
    fader(kRelease, skin::kReleaseFader),
    fader(kThreshold, skin::kThresholdFader),
    fader(kMasterLevel, skin::kMasterFader),
    // A change of either ratio re-reads both, faders and read-outs.
    alsoFollows(fader(kRatioLeft, skin::kRatioLeftFader), kRatios),
    alsoFollows(fader(kRatioRight, skin::kRatioRightFader), kRatios),
    alsoFollows(valueDisplay(kAttackReading, skin::kAttackText, readout<millisecondsText>), parameterBit(kAttack)),
    alsoFollows(valueDisplay(kReleaseReading, skin::kReleaseText, readout<millisecondsText>), parameterBit(kRelease)),
    valueDisplay(kThreshold, skin::kThresholdText, readout<thresholdText>),
    alsoFollows(valueDisplay(kRatioLeft, skin::kRatioLeftText, readout<ratioText>), kRatios),
    alsoFollows(valueDisplay(kRatioRight, skin::kRatioRightText, readout<ratioText>), kRatios),
    valueDisplay(kMasterLevel, skin::kMasterText, readout<masterLevelText>),
    ledMeter(kInputLeftReading, skin::kInputMeterLeft),
    ledMeter(kInputRightReading, skin::kInputMeterRight),
    ledMeter(kOutputLeftReading, skin::kOutputMeterLeft),
    ledMeter(kOutputRightReading, skin::kOutputMeterRight),
    ledMeter(kGainLeftReading, skin::kGainMeterLeft),
    ledMeter(kGainRightReading, skin::kGainMeterRight),
};
static_assert(std::size(kControls) == CompressorEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);

// 137 belongs to the skin; no control draws it.
constexpr std::int32_t kUnused[] = {137};

}  // namespace

const EditorLayout CompressorEditor::kLayout{compressor::skin::kFrame, kControls, kUnused};

CompressorEditor::CompressorEditor(CompressorEffect* owner)
    : SkinnedEditor(owner, kLayout, kParameters), compressorEffect(owner) {}

// Reads the raw left input meter, not the shaped reading. The constructor starts it at 0, so the
// meters stay still until audio has produced a non-zero peak.
bool CompressorEditor::readingsReady() {
    return compressorEffect->meter(CompressorEffect::kInputLeft) != 0.0f;
}
