#include "modulated_editor.h"

#include "flanger_skin.h"
#include "modulated_effect.h"

using namespace modulated;
namespace skin = flanger::skin;  // the chorus draws on the flanger's control places

namespace {

// A control-click puts the rate at 0.03, the feedback (or pan rate) and the
// pan at the middle; the depth, mix and gain at their fresh values.
constexpr ControlSpec kControls[] = {
    toggleButton(kMono, skin::kMonoButton),
    readOutFader(kLfoReading, skin::kLfoReadOut),
    readOutFader(kDepthReading, skin::kDepthReadOut),
    fader(kRate, skin::kRateFader, 0.03f),
    fader(kGain, skin::kGainFader),
    fader(kDepth, skin::kDepthFader),
    fader(kMix, skin::kMixFader),
    fader(kFeedback, skin::kFeedbackFader, 0.5f),
    // The pan halves mirror each other and together show the width of the pan swing.
    fader(kPan, skin::kPanLeftFader, 0.5f),
    fader(kPan, skin::kPanRightFader, 0.5f),
    readOutFader(kPanReading, skin::kPanReadOut),
    valueDisplay(kFeedback, skin::kFeedbackText, readout<percentText>),
    valueDisplay(kRate, skin::kRateText, readout<percentText>),
    valueDisplay(kGain, skin::kGainText, readout<gainText>),
    valueDisplay(kDepth, skin::kDepthText, readout<percentText>),
    valueDisplay(kMix, skin::kMixText, readout<percentText>),
    ledMeter(kMeterLeft, skin::kOutputMeterLeft),
    ledMeter(kMeterRight, skin::kOutputMeterRight),
};
static_assert(std::size(kControls) == ModulatedEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);

}  // namespace

const EditorLayout ModulatedEditor::kLayout{skin::kFrame, kControls};

ModulatedEditor::ModulatedEditor(ModulatedEffect* owner) : SkinnedEditor(owner, kLayout, owner->parameters()) {}

bool ModulatedEditor::readingsReady() { return effect->getParameter(kLfoReading) != 0.0f; }
