#include "compressor_editor.h"

#include "compressor_effect.h"
#include "compressor_parameters.h"

using namespace compressor;

namespace {

// The read-outs write the same texts the host gets for these parameters.
constexpr std::size_t kChars = ValueDisplay::kTextSize - 1;
void millisecondsReadout(float v, char* text) { formatMilliseconds(text, kChars, v); }
void thresholdReadout(float v, char* text) { formatThreshold(text, kChars, v); }
void ratioReadout(float v, char* text) { formatRatio(text, kChars, v); }
void masterReadout(float v, char* text) { formatMasterLevel(text, kChars, v); }

// 137 belongs to the skin; no control draws it.
constexpr std::int32_t kBitmaps[] = {129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 144};

// Every rectangle is its corner plus the size of what the control draws:
// tracks 129 (20 x 196), 130 (20 x 141) and 138 (149 x 9), the unlit meter
// pictures 134/133 (5 x 195) and 132 (20 x 141), half of the switch 144.
constexpr PixelPoint kHandleIn{2, 0};
constexpr PixelPoint kHandleDown{0, 1};
constexpr std::uint32_t kRatios = parameterBit(kRatioLeft) | parameterBit(kRatioRight);
constexpr ControlSpec kControls[] = {
    toggleButton(kMono, {170, 325, 204, 338}, 144),
    horizontalFader(kAttack, {112, 75, 261, 84}, 138, 140, 112, 258, FaderOriginLeft, kHandleDown, 0.1f),
    horizontalFader(kRelease, {112, 91, 261, 100}, 138, 140, 112, 258, FaderOriginLeft, kHandleDown, 0.2f),
    verticalFader(kThreshold, {77, 101, 97, 297}, 129, 139, 103, 280, FaderOriginBottom, kHandleIn, 0.8f),
    verticalFader(kMasterLevel, {277, 101, 297, 297}, 129, 139, 103, 280, FaderOriginBottom, kHandleIn, 0.5f),
    // A change of either ratio re-reads both, faders and read-outs.
    alsoFollows(verticalFader(kRatioLeft, {110, 156, 130, 297}, 130, 139, 159, 280, FaderOriginBottom, kHandleIn, 0.7f),
                kRatios),
    alsoFollows(verticalFader(kRatioRight, {243, 156, 263, 297}, 130, 139, 159, 280, FaderOriginBottom, kHandleIn, 0.7f),
                kRatios),
    alsoFollows(valueDisplay(kAttackReading, {233, 64, 259, 71}, 1, millisecondsReadout), parameterBit(kAttack)),
    alsoFollows(valueDisplay(kReleaseReading, {233, 104, 259, 111}, 1, millisecondsReadout), parameterBit(kRelease)),
    valueDisplay(kThreshold, {61, 328, 87, 335}, 1, thresholdReadout),
    alsoFollows(valueDisplay(kRatioLeft, {107, 328, 133, 335}, 1, ratioReadout), kRatios),
    alsoFollows(valueDisplay(kRatioRight, {240, 328, 266, 335}, 1, ratioReadout), kRatios),
    valueDisplay(kMasterLevel, {286, 328, 312, 335}, 1, masterReadout),
    ledMeter(kInputLeftReading, {50, 101, 55, 296}, 136, 134, 50, 2),
    ledMeter(kInputRightReading, {63, 101, 68, 296}, 135, 133, 50, 2),
    ledMeter(kOutputLeftReading, {306, 101, 311, 296}, 136, 134, 50, 2),
    ledMeter(kOutputRightReading, {319, 101, 324, 296}, 135, 133, 50, 2),
    ledMeter(kGainLeftReading, {148, 156, 168, 297}, 131, 132, 50, 2),
    ledMeter(kGainRightReading, {205, 156, 225, 297}, 131, 132, 50, 2),
};
static_assert(std::size(kControls) == CompressorEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);
static_assert(std::size(kBitmaps) <= SkinnedEditor::kMaxBitmaps);

constexpr std::uint32_t kAutomated = (std::uint32_t{1} << kNumParams) - 1;

}  // namespace

const EditorLayout CompressorEditor::kLayout{128, 374, 372, kBitmaps, kControls, kAutomated};

CompressorEditor::CompressorEditor(CompressorEffect* owner)
    : SkinnedEditor(owner, kLayout), compressorEffect(owner) {}

bool CompressorEditor::readingsReady() {
    return compressorEffect->meter(CompressorEffect::kInputLeft) != 0.0f;
}
