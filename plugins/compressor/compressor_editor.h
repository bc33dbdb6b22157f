// The compressor's window: attack and release faders, threshold, ratio and
// master faders, the mono switch, six read-outs and six meters (input, gain
// and output per channel).
#pragma once

#include <cstddef>

#include "skinned_editor.h"

class CompressorEffect;

class CompressorEditor : public SkinnedEditor {
public:
    // The controls in the order they are made (positions for control()).
    enum Control : std::size_t {
        kMonoSwitch,
        kAttackFader,
        kReleaseFader,
        kThresholdFader,
        kMasterFader,
        kRatioLeftFader,
        kRatioRightFader,
        kAttackText,
        kReleaseText,
        kThresholdText,
        kRatioLeftText,
        kRatioRightText,
        kMasterText,
        kInputMeterLeft,
        kInputMeterRight,
        kOutputMeterLeft,
        kOutputMeterRight,
        kGainMeterLeft,
        kGainMeterRight,
        kNumControls,
    };

    static const EditorLayout kLayout;

    explicit CompressorEditor(CompressorEffect* owner);

protected:
    // The meters stay put until the left input has held a peak.
    bool readingsReady() override;

private:
    CompressorEffect* compressorEffect;
};
