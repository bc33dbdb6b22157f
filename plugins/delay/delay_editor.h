// The delay's window: delay time, feedback and level faders per channel with
// read-outs under them, the filter faders and switches, the mirrored
// cross-mix faders, the dry faders, the mono switch and two meters.
#pragma once

#include <cstddef>

#include "skinned_editor.h"

class DelayEffect;

class DelayEditor : public SkinnedEditor {
public:
    // The controls in the order they are made (positions for control()).
    enum Control : std::size_t {
        kMonoSwitch,
        kFilterSwitchLeft,
        kFilterSwitchRight,
        kFilterFaderLeft,
        kFilterFaderRight,
        kLevelFaderLeft,
        kFeedbackFaderLeft,
        kDelayFaderLeft,
        kDelayFaderRight,
        kFeedbackFaderRight,
        kLevelFaderRight,
        kCrossMixFader,
        kCrossMixMirror,
        kDryFaderLeft,
        kDryFaderRight,
        kOutputMeterLeft,
        kOutputMeterRight,
        kLevelTextLeft,
        kFeedbackTextLeft,
        kDelayTextLeft,
        kDelayTextRight,
        kFeedbackTextRight,
        kLevelTextRight,
        kNumControls,
    };

    static const EditorLayout kLayout;

    explicit DelayEditor(DelayEffect* owner);

protected:
    // The meters stay put until the left channel has held a peak.
    bool readingsReady() override;

private:
    DelayEffect* delayEffect;
};
