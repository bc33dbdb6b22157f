/*
 * Binds each delay parameter to its place on the skin, and holds the meters back until the effect
 * has a left peak.
 */
#include "delay_editor.h"

#include "delay_effect.h"
#include "delay_parameters.h"
#include "delay_skin.h"

using namespace delay;

namespace {

// Controls are made in this order, so each entry's index is its DelayEditor::Control position; the
// assertions below check only the count and the base editor's limit.
constexpr ControlSpec kControls[] = {
    toggleButton(kMonoInput, skin::kMonoSwitch),
    toggleButton(kFilterOnLeft, skin::kFilterSwitchLeft),
    toggleButton(kFilterOnRight, skin::kFilterSwitchRight),
    // A control-click puts the filters at the middle, not at their fresh 0.55.
    fader(kFilterLeft, skin::kFilterFaderLeft, 0.5f),
    fader(kFilterRight, skin::kFilterFaderRight, 0.5f),
    fader(kLevelLeft, skin::kLevelFaderLeft),
    fader(kFeedbackLeft, skin::kFeedbackFaderLeft),
    fader(kDelayLeft, skin::kDelayFaderLeft),
    fader(kDelayRight, skin::kDelayFaderRight),
    fader(kFeedbackRight, skin::kFeedbackFaderRight),
    fader(kLevelRight, skin::kLevelFaderRight),
    // The cross-mix pair mirrors each other, one from each end.
    fader(kCrossMix, skin::kCrossMixFader),
    fader(kCrossMix, skin::kCrossMixMirror, 1.0f),
    fader(kDryLeft, skin::kDryFaderLeft),
    fader(kDryRight, skin::kDryFaderRight),
    ledMeter(kMeterLeft, skin::kOutputMeterLeft),
    ledMeter(kMeterRight, skin::kOutputMeterRight),
    valueDisplay(kLevelLeft, skin::kLevelTextLeft, readout<percentTextSingle>),
    valueDisplay(kFeedbackLeft, skin::kFeedbackTextLeft, readout<percentTextSingle>),
    valueDisplay(kDelayLeft, skin::kDelayTextLeft, readout<delayTimeText>),
    valueDisplay(kDelayRight, skin::kDelayTextRight, readout<delayTimeText>),
    valueDisplay(kFeedbackRight, skin::kFeedbackTextRight, readout<percentTextSingle>),
    valueDisplay(kLevelRight, skin::kLevelTextRight, readout<percentTextSingle>),
};
static_assert(std::size(kControls) == DelayEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);

}  // namespace

// One layout, the skin's frame with these controls, serves every delay editor.
const EditorLayout DelayEditor::kLayout{delay::skin::kFrame, kControls};

// The typed pointer gives readingsReady the delay's own peaks, while kParameters supplies the
// names and texts.
DelayEditor::DelayEditor(DelayEffect* owner) : SkinnedEditor(owner, kLayout, kParameters), delayEffect(owner) {}

// An exact zero means the left channel has held no peak yet; any other value, however small, lets
// the readings move.
bool DelayEditor::readingsReady() { return delayEffect->peak(0) != 0.0f; }
