// Where each control of the reverb editor sits and which bitmaps it draws.
// Written by tools/skins/draw_skins.py from tools/skins/layouts.py: change the
// skin there and run it again, so the artwork and these places stay one.
#pragma once

#include "skin_geometry.h"

namespace reverb::skin {

constexpr SkinFrame kFrame{128, 530, 379};
constexpr ToggleGeometry kMonoButton{{415, 335, 449, 348}, 144};
constexpr FaderGeometry kWetMixFader{true, {72, 158, 92, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kPreDelayFader{true, {110, 158, 130, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kDampingFader{true, {148, 158, 168, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kRoomSizeFader{true, {205, 158, 225, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kLowShelfFader{true, {243, 158, 263, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kHighShelfFader{true, {281, 158, 301, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kWidthLeftFader{false, {113, 73, 186, 80}, 138, 137, 113, 184, FaderOriginRight, {0, 0}};
constexpr FaderGeometry kWidthRightFader{false, {187, 73, 260, 80}, 138, 137, 187, 258, FaderOriginLeft, {0, 0}};
constexpr FaderGeometry kBalanceFader{false, {113, 105, 260, 112}, 142, 137, 113, 258, FaderOriginLeft, {0, 0}};
constexpr MeterGeometry kInputMeterLeft{{175, 183, 180, 272}, 130, 131, 30, 2};
constexpr MeterGeometry kInputMeterRight{{193, 183, 198, 272}, 130, 131, 30, 2};
constexpr DisplayGeometry kWetMixText{{66, 328, 96, 335}, 0};
constexpr DisplayGeometry kPreDelayText{{104, 328, 134, 335}, 0};
constexpr DisplayGeometry kDampingText{{142, 328, 172, 335}, 0};
constexpr DisplayGeometry kRoomSizeText{{199, 328, 229, 335}, 1};
constexpr DisplayGeometry kLowShelfText{{237, 328, 267, 335}, 1};
constexpr DisplayGeometry kHighShelfText{{275, 328, 305, 335}, 0};

}  // namespace reverb::skin
