// Where each control of the flanger editor sits and which bitmaps it draws.
// Written by tools/skins/draw_skins.py from tools/skins/layouts.py: change the
// skin there and run it again, so the artwork and these places stay one.
#pragma once

#include "skin_geometry.h"

namespace flanger::skin {

constexpr SkinFrame kFrame{128, 438, 349};
constexpr ToggleGeometry kMonoButton{{195, 296, 229, 309}, 144};
constexpr FaderGeometry kLfoReadOut{true, {50, 71, 61, 267}, 131, 3, 73, 255, FaderOriginBottom, {1, 0}};
constexpr FaderGeometry kDepthReadOut{true, {96, 126, 107, 267}, 142, 3, 129, 255, FaderOriginBottom, {1, 0}};
constexpr FaderGeometry kRateFader{true, {64, 71, 84, 267}, 129, 139, 73, 250, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kGainFader{true, {335, 71, 355, 267}, 129, 139, 73, 250, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kDepthFader{true, {110, 126, 130, 267}, 130, 139, 129, 250, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kMixFader{true, {297, 126, 317, 267}, 130, 139, 129, 250, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kFeedbackFader{false, {138, 91, 287, 100}, 132, 140, 138, 285, FaderOriginLeft, {0, 1}};
constexpr FaderGeometry kPanLeftFader{false, {143, 167, 212, 178}, 138, 141, 143, 208, FaderOriginRight, {0, 0}};
constexpr FaderGeometry kPanRightFader{false, {213, 167, 282, 178}, 138, 141, 214, 280, FaderOriginLeft, {0, 0}};
constexpr FaderGeometry kPanReadOut{false, {142, 183, 283, 194}, 143, 3, 142, 274, FaderOriginLeft, {0, 1}};
constexpr DisplayGeometry kFeedbackText{{200, 116, 226, 123}, 1};
constexpr DisplayGeometry kRateText{{55, 298, 81, 305}, 1};
constexpr DisplayGeometry kGainText{{347, 298, 373, 305}, 1};
constexpr DisplayGeometry kDepthText{{101, 298, 127, 305}, 1};
constexpr DisplayGeometry kMixText{{294, 298, 320, 305}, 1};
constexpr MeterGeometry kOutputMeterLeft{{366, 71, 371, 266}, 136, 134, 50, 2};
constexpr MeterGeometry kOutputMeterRight{{379, 71, 384, 266}, 135, 133, 50, 2};

}  // namespace flanger::skin
