// Where each control of the compressor editor sits and which bitmaps it draws.
// Written by tools/skins/draw_skins.py from tools/skins/layouts.py: change the
// skin there and run it again, so the artwork and these places stay one.
#pragma once

#include "skin_geometry.h"

namespace compressor::skin {

constexpr SkinFrame kFrame{128, 374, 372};
constexpr ToggleGeometry kMonoSwitch{{170, 325, 204, 338}, 144};
constexpr FaderGeometry kAttackFader{false, {112, 75, 261, 84}, 138, 140, 112, 258, FaderOriginLeft, {0, 1}};
constexpr FaderGeometry kReleaseFader{false, {112, 91, 261, 100}, 138, 140, 112, 258, FaderOriginLeft, {0, 1}};
constexpr FaderGeometry kThresholdFader{true, {77, 101, 97, 297}, 129, 139, 103, 280, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kMasterFader{true, {277, 101, 297, 297}, 129, 139, 103, 280, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kRatioLeftFader{true, {110, 156, 130, 297}, 130, 139, 159, 280, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kRatioRightFader{true, {243, 156, 263, 297}, 130, 139, 159, 280, FaderOriginBottom, {2, 0}};
constexpr DisplayGeometry kAttackText{{233, 64, 259, 71}, 1};
constexpr DisplayGeometry kReleaseText{{233, 104, 259, 111}, 1};
constexpr DisplayGeometry kThresholdText{{61, 328, 87, 335}, 1};
constexpr DisplayGeometry kRatioLeftText{{107, 328, 133, 335}, 1};
constexpr DisplayGeometry kRatioRightText{{240, 328, 266, 335}, 1};
constexpr DisplayGeometry kMasterText{{286, 328, 312, 335}, 1};
constexpr MeterGeometry kInputMeterLeft{{50, 101, 55, 296}, 136, 134, 50, 2};
constexpr MeterGeometry kInputMeterRight{{63, 101, 68, 296}, 135, 133, 50, 2};
constexpr MeterGeometry kOutputMeterLeft{{306, 101, 311, 296}, 136, 134, 50, 2};
constexpr MeterGeometry kOutputMeterRight{{319, 101, 324, 296}, 135, 133, 50, 2};
constexpr MeterGeometry kGainMeterLeft{{148, 156, 168, 297}, 131, 132, 50, 2};
constexpr MeterGeometry kGainMeterRight{{205, 156, 225, 297}, 131, 132, 50, 2};

}  // namespace compressor::skin
