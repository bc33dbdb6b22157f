#include "delay_editor.h"

#include "delay_effect.h"
#include "delay_parameters.h"
#include "delay_text.h"

using namespace delay;

namespace {

// The read-outs write the same texts the host gets for these parameters.
constexpr std::size_t kChars = ValueDisplay::kTextSize - 1;
void delayTimeReadout(float v, char* text) { delayTimeText(v, text, kChars); }
void percentReadout(float v, char* text) { percentText(v, text, kChars); }

constexpr std::int32_t kBitmaps[] = {129, 130, 131, 132, 133, 134, 137, 138, 142, 144};

// Vertical faders: track 129 (20 x 139), handle 132 (16 x 17), 38 pixels
// apart with a 57-pixel step between the channels, travel 158 to
// 157 + 139 - 17. Filter faders: track 134 (93 x 9), travel ending at
// 377 + 93 - 7 (the handle's height). Other horizontal faders: handle 137
// (2 x 7) over 138 (73 x 7) or 142 (147 x 7). Switches: half their bitmap's
// height. Read-outs: 30 x 7, 4 pixels left of their fader.
constexpr PixelPoint kHandleIn{2, 0};
constexpr PixelPoint kFilterHandleIn{1, 1};
constexpr ControlSpec kControls[] = {
    toggleButton(kMonoInput, {408, 325, 442, 338}, 144),
    toggleButton(kFilterOnLeft, {476, 284, 485, 293}, 133),
    toggleButton(kFilterOnRight, {476, 302, 485, 311}, 133),
    horizontalFader(kFilterLeft, {378, 284, 471, 293}, 134, 137, 378, 463, FaderOriginLeft, kFilterHandleIn, 0.5f),
    horizontalFader(kFilterRight, {378, 302, 471, 311}, 134, 137, 378, 463, FaderOriginLeft, kFilterHandleIn, 0.5f),
    verticalFader(kLevelLeft, {72, 158, 92, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.75f),
    verticalFader(kFeedbackLeft, {110, 158, 130, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.2f),
    verticalFader(kDelayLeft, {148, 158, 168, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.5f),
    verticalFader(kDelayRight, {205, 158, 225, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.5f),
    verticalFader(kFeedbackRight, {243, 158, 263, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.2f),
    verticalFader(kLevelRight, {281, 158, 301, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn, 0.75f),
    // The cross-mix pair mirrors each other, one from each end.
    horizontalFader(kCrossMix, {113, 73, 186, 80}, 138, 137, 113, 184, FaderOriginLeft, {}, 0.0f),
    horizontalFader(kCrossMix, {187, 73, 260, 80}, 138, 137, 187, 258, FaderOriginRight, {}, 1.0f),
    horizontalFader(kDryLeft, {113, 89, 260, 96}, 142, 137, 113, 258, FaderOriginLeft, {}, 0.0f),
    horizontalFader(kDryRight, {113, 105, 260, 112}, 142, 137, 113, 258, FaderOriginLeft, {}, 0.0f),
    ledMeter(delay::kMeterLeft, {175, 183, 180, 272}, 130, 131, 100, 2),
    ledMeter(delay::kMeterRight, {193, 183, 198, 272}, 130, 131, 100, 2),
    valueDisplay(kLevelLeft, {68, 327, 98, 334}, 1, percentReadout),
    valueDisplay(kFeedbackLeft, {106, 327, 136, 334}, 1, percentReadout),
    valueDisplay(kDelayLeft, {144, 327, 174, 334}, 1, delayTimeReadout),
    valueDisplay(kDelayRight, {201, 327, 231, 334}, 1, delayTimeReadout),
    valueDisplay(kFeedbackRight, {239, 327, 269, 334}, 1, percentReadout),
    valueDisplay(kLevelRight, {277, 327, 307, 334}, 1, percentReadout),
};
static_assert(std::size(kControls) == DelayEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);
static_assert(std::size(kBitmaps) <= SkinnedEditor::kMaxBitmaps);

constexpr std::uint32_t kAutomated = (std::uint32_t{1} << kNumParams) - 1;

}  // namespace

const EditorLayout DelayEditor::kLayout{128, 530, 379, kBitmaps, kControls, kAutomated};

DelayEditor::DelayEditor(DelayEffect* owner) : SkinnedEditor(owner, kLayout), delayEffect(owner) {}

bool DelayEditor::readingsReady() { return delayEffect->peak(0) != 0.0f; }
