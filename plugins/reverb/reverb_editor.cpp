#include "reverb_editor.h"

#include "reverb_effect.h"
#include "reverb_parameters.h"
#include "reverb_text.h"

using namespace reverb;

namespace {

// The read-outs write the same texts the host gets for these parameters.
constexpr std::size_t kChars = ValueDisplay::kTextSize - 1;
void percentReadout(float v, char* text) { percentText(v, text, kChars); }
void preDelayReadout(float v, char* text) { preDelayText(v, text, kChars); }
void roomSizeReadout(float v, char* text) { roomSizeText(v, text, kChars); }
void shelfGainReadout(float v, char* text) { shelfGainText(v, text, kChars); }

constexpr std::int32_t kBitmaps[] = {129, 130, 131, 132, 137, 138, 142, 144};

// Vertical faders: track 129 (20 x 139) with handle 132 (16 x 17) from y 158,
// travelling 158 to 279; width faders: track 138 (73 x 7), balance 142 (147 x
// 7), handle 137 (2 x 7); meters 5 x 89; mono button 34 x 13 of 144.
constexpr PixelPoint kHandleIn{2, 0};
constexpr ControlSpec kControls[] = {
    toggleButton(kMonoInput, {415, 335, 449, 348}, 144),
    verticalFader(kWetMix, {72, 158, 92, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    verticalFader(kPreDelay, {110, 158, 130, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    verticalFader(kDamping, {148, 158, 168, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    verticalFader(kRoomSize, {205, 158, 225, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    verticalFader(kLowShelf, {243, 158, 263, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    verticalFader(kHighShelf, {281, 158, 301, 297}, 129, 132, 158, 279, FaderOriginBottom, kHandleIn),
    // The width halves mirror each other: both handles move outwards as the width rises.
    horizontalFader(kWidth, {113, 73, 186, 80}, 138, 137, 113, 184, FaderOriginRight),
    horizontalFader(kWidth, {187, 73, 260, 80}, 138, 137, 187, 258, FaderOriginLeft),
    horizontalFader(kBalance, {113, 105, 260, 112}, 142, 137, 113, 258, FaderOriginLeft),
    ledMeter(kMeterLeft, {175, 183, 180, 272}, 130, 131, 30, 2),
    ledMeter(kMeterRight, {193, 183, 198, 272}, 130, 131, 30, 2),
    valueDisplay(kWetMix, {66, 328, 96, 335}, 0, percentReadout),
    valueDisplay(kPreDelay, {104, 328, 134, 335}, 0, preDelayReadout),
    valueDisplay(kDamping, {142, 328, 172, 335}, 0, percentReadout),
    valueDisplay(kRoomSize, {199, 328, 229, 335}, 1, roomSizeReadout),
    valueDisplay(kLowShelf, {237, 328, 267, 335}, 1, shelfGainReadout),
    valueDisplay(kHighShelf, {275, 328, 305, 335}, 0, shelfGainReadout),
};
static_assert(std::size(kControls) == ReverbEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);
static_assert(std::size(kBitmaps) <= SkinnedEditor::kMaxBitmaps);

// Every parameter but the meters (and the spare, which has no control).
constexpr std::uint32_t kAutomated = 0x7F | parameterBit(kLowShelf) | parameterBit(kBalance) | parameterBit(kMonoInput);

}  // namespace

const EditorLayout ReverbEditor::kLayout{128, 530, 379, kBitmaps, kControls, kAutomated};

ReverbEditor::ReverbEditor(ReverbEffect* owner) : SkinnedEditor(owner, kLayout) {}
