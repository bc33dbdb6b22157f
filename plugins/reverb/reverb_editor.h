// The reverb's window: six vertical faders with read-outs under them, the
// mirrored width faders, the balance fader, the mono-input button and the
// two input meters, which every idle feeds.
#pragma once

#include <cstddef>

#include "skinned_editor.h"

class ReverbEffect;

class ReverbEditor : public SkinnedEditor {
public:
    // The controls in the order they are made (positions for control()).
    enum Control : std::size_t {
        kMonoButton,
        kWetMixFader,
        kPreDelayFader,
        kDampingFader,
        kRoomSizeFader,
        kLowShelfFader,
        kHighShelfFader,
        kWidthLeftFader,
        kWidthRightFader,
        kBalanceFader,
        kInputMeterLeft,
        kInputMeterRight,
        kWetMixText,
        kPreDelayText,
        kDampingText,
        kRoomSizeText,
        kLowShelfText,
        kHighShelfText,
        kNumControls,
    };

    static const EditorLayout kLayout;

    explicit ReverbEditor(ReverbEffect* owner);
};
