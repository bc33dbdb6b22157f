#include "modulated_editor.h"

#include "modulated_effect.h"
#include "modulated_text.h"

using namespace modulated;

namespace {

// The read-outs write the same texts the host gets for these parameters.
constexpr std::size_t kChars = ValueDisplay::kTextSize - 1;
void percentReadout(float v, char* text) { percentText(v, text, kChars); }
void gainReadout(float v, char* text) { gainText(v, text, kChars); }

constexpr std::int32_t kBitmaps[] = {3, 129, 130, 131, 132, 133, 134, 135, 136, 138, 139, 140, 141, 142, 143, 144};

// Each fader's rectangle is its corner plus its track's size; its travel ends
// where the handle touches the far end of the track (71 + 196 - 17 = 250).
// Read-out faders move handle 3 (9 x 12), the parameter faders handle 139
// (16 x 17); feedback handle 140 (2 x 7), pan handle 141 (2 x 11).
constexpr PixelPoint kHandleIn{2, 0};
constexpr PixelPoint kReadOutIn{1, 0};
constexpr PixelPoint kHandleDown{0, 1};
constexpr ControlSpec kControls[] = {
    toggleButton(kMono, {195, 296, 229, 309}, 144),
    readOutFader(verticalFader(kLfoReading, {50, 71, 61, 267}, 131, 3, 73, 255, FaderOriginBottom, kReadOutIn)),
    readOutFader(verticalFader(kDepthReading, {96, 126, 107, 267}, 142, 3, 129, 255, FaderOriginBottom, kReadOutIn)),
    verticalFader(kRate, {64, 71, 84, 267}, 129, 139, 73, 250, FaderOriginBottom, kHandleIn, 0.03f),
    verticalFader(kGain, {335, 71, 355, 267}, 129, 139, 73, 250, FaderOriginBottom, kHandleIn, 0.5f),
    verticalFader(kDepth, {110, 126, 130, 267}, 130, 139, 129, 250, FaderOriginBottom, kHandleIn, 0.5f),
    verticalFader(kMix, {297, 126, 317, 267}, 130, 139, 129, 250, FaderOriginBottom, kHandleIn, 0.5f),
    horizontalFader(kFeedback, {138, 91, 287, 100}, 132, 140, 138, 285, FaderOriginLeft, kHandleDown),
    // The pan halves mirror each other and together show the width of the pan swing.
    horizontalFader(kPan, {143, 167, 212, 178}, 138, 141, 143, 208, FaderOriginRight),
    horizontalFader(kPan, {213, 167, 282, 178}, 138, 141, 214, 280, FaderOriginLeft),
    readOutFader(horizontalFader(kPanReading, {142, 183, 283, 194}, 143, 3, 142, 274, FaderOriginLeft, kHandleDown)),
    valueDisplay(kFeedback, {200, 116, 226, 123}, 1, percentReadout),
    valueDisplay(kRate, {55, 298, 81, 305}, 1, percentReadout),
    valueDisplay(kGain, {347, 298, 373, 305}, 1, gainReadout),
    valueDisplay(kDepth, {101, 298, 127, 305}, 1, percentReadout),
    valueDisplay(kMix, {294, 298, 320, 305}, 1, percentReadout),
    ledMeter(kMeterLeft, {366, 71, 371, 266}, 136, 134, 50, 2),
    ledMeter(kMeterRight, {379, 71, 384, 266}, 135, 133, 50, 2),
};
static_assert(std::size(kControls) == ModulatedEditor::kNumControls);
static_assert(std::size(kControls) <= SkinnedEditor::kMaxControls);
static_assert(std::size(kBitmaps) <= SkinnedEditor::kMaxBitmaps);

constexpr std::uint32_t kAutomated = (std::uint32_t{1} << kNumParams) - 1;

}  // namespace

const EditorLayout ModulatedEditor::kLayout{128, 438, 349, kBitmaps, kControls, kAutomated};

ModulatedEditor::ModulatedEditor(ModulatedEffect* owner) : SkinnedEditor(owner, kLayout) {}

bool ModulatedEditor::readingsReady() { return effect->getParameter(kLfoReading) != 0.0f; }
