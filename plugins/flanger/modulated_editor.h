// The window the flanger and the chorus share: six faders for the
// parameters, the mono button, five read-outs, three moving read-only faders
// (LFO, depth swing, pan position) and two output meters. Each plug-in
// carries its own skin under the same bitmap numbers.
#pragma once

#include <cstddef>

#include "skinned_editor.h"

class ModulatedEffect;

class ModulatedEditor : public SkinnedEditor {
public:
    // The controls in the order they are made (positions for control()).
    enum Control : std::size_t {
        kMonoButton,
        kLfoReadOut,
        kDepthReadOut,
        kRateFader,
        kGainFader,
        kDepthFader,
        kMixFader,
        kFeedbackFader,  // parameter 2: the flanger's feedback, the chorus's pan rate
        kPanLeftFader,
        kPanRightFader,
        kPanReadOut,
        kFeedbackText,
        kRateText,
        kGainText,
        kDepthText,
        kMixText,
        kOutputMeterLeft,
        kOutputMeterRight,
        kNumControls,
    };

    static const EditorLayout kLayout;

    explicit ModulatedEditor(ModulatedEffect* owner);

protected:
    // The readings mean something once a frame has been processed: until
    // then the LFO reading is exactly 0.
    bool readingsReady() override;
};
