#include "reverb_editor.h"

#include "reverb_effect.h"
#include "reverb_parameters.h"
#include "reverb_skin.h"

using namespace reverb;

namespace {

// A control-click puts every fader at the middle of its travel, whatever the
// fresh program holds.
constexpr float kMiddle = 0.5f;

constexpr ControlSpec kControls[] = {
    toggleButton(kMonoInput, skin::kMonoButton),
    fader(kWetMix, skin::kWetMixFader),
    fader(kPreDelay, skin::kPreDelayFader, kMiddle),
    fader(kDamping, skin::kDampingFader),
    fader(kRoomSize, skin::kRoomSizeFader, kMiddle),
    fader(kLowShelf, skin::kLowShelfFader),
    fader(kHighShelf, skin::kHighShelfFader),
    // The width halves mirror each other: both handles move outwards as the width rises.
    fader(kWidth, skin::kWidthLeftFader, kMiddle),
    fader(kWidth, skin::kWidthRightFader, kMiddle),
    fader(kBalance, skin::kBalanceFader),
    ledMeter(kMeterLeft, skin::kInputMeterLeft),
    ledMeter(kMeterRight, skin::kInputMeterRight),
    valueDisplay(kWetMix, skin::kWetMixText, readout<percentText>),
    valueDisplay(kPreDelay, skin::kPreDelayText, readout<preDelayText>),
    valueDisplay(kDamping, skin::kDampingText, readout<percentText>),
    valueDisplay(kRoomSize, skin::kRoomSizeText, readout<roomSizeText>),
    valueDisplay(kLowShelf, skin::kLowShelfText, readout<shelfGainText>),
    valueDisplay(kHighShelf, skin::kHighShelfText, readout<shelfGainText>),
};
static_assert(std::size(kControls) == ReverbEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);

}  // namespace

const EditorLayout ReverbEditor::kLayout{reverb::skin::kFrame, kControls};

ReverbEditor::ReverbEditor(ReverbEffect* owner) : SkinnedEditor(owner, kLayout, kParameters) {}
