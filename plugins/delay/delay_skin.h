// Where each control of the delay editor sits and which bitmaps it draws.
// Written by tools/skins/draw_skins.py from tools/skins/layouts.py: change the
// skin there and run it again, so the artwork and these places stay one.
#pragma once

#include "skin_geometry.h"

namespace delay::skin {

constexpr SkinFrame kFrame{128, 530, 379};
constexpr ToggleGeometry kMonoSwitch{{408, 325, 442, 338}, 144};
// The left and right filter switches and faders match except vertically, 18 apart (284 and 302).
constexpr ToggleGeometry kFilterSwitchLeft{{476, 284, 485, 293}, 133};
constexpr ToggleGeometry kFilterSwitchRight{{476, 302, 485, 311}, 133};
constexpr FaderGeometry kFilterFaderLeft{false, {378, 284, 471, 293}, 134, 137, 378, 463, FaderOriginLeft, {1, 1}};
constexpr FaderGeometry kFilterFaderRight{false, {378, 302, 471, 311}, 134, 137, 378, 463, FaderOriginLeft, {1, 1}};
// The six vertical faders differ only horizontally, 38 apart: left level, feedback and delay at
// 72, 110 and 148, then the right side mirrored as delay, feedback and level at 205, 243 and 281.
constexpr FaderGeometry kLevelFaderLeft{true, {72, 158, 92, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kFeedbackFaderLeft{true, {110, 158, 130, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kDelayFaderLeft{true, {148, 158, 168, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kDelayFaderRight{true, {205, 158, 225, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kFeedbackFaderRight{true, {243, 158, 263, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
constexpr FaderGeometry kLevelFaderRight{true, {281, 158, 301, 297}, 129, 132, 158, 279, FaderOriginBottom, {2, 0}};
// The cross-mix fader and its mirror split 113..260 at 186/187, with the mirror growing from the
// right; the dry faders span that whole width.
constexpr FaderGeometry kCrossMixFader{false, {113, 73, 186, 80}, 138, 137, 113, 184, FaderOriginLeft, {0, 0}};
constexpr FaderGeometry kCrossMixMirror{false, {187, 73, 260, 80}, 138, 137, 187, 258, FaderOriginRight, {0, 0}};
constexpr FaderGeometry kDryFaderLeft{false, {113, 89, 260, 96}, 142, 137, 113, 258, FaderOriginLeft, {0, 0}};
constexpr FaderGeometry kDryFaderRight{false, {113, 105, 260, 112}, 142, 137, 113, 258, FaderOriginLeft, {0, 0}};
// Both meters differ only horizontally and sit between the two delay faders, which end at 168 and
// start at 205.
constexpr MeterGeometry kOutputMeterLeft{{175, 183, 180, 272}, 130, 131, 100, 2};
constexpr MeterGeometry kOutputMeterRight{{193, 183, 198, 272}, 130, 131, 100, 2};
// Each read-out starts 4 left of its fader and is 10 wider (68..98 against 72..92), in the same
// mirrored order.
constexpr DisplayGeometry kLevelTextLeft{{68, 327, 98, 334}, 1};
constexpr DisplayGeometry kFeedbackTextLeft{{106, 327, 136, 334}, 1};
constexpr DisplayGeometry kDelayTextLeft{{144, 327, 174, 334}, 1};
constexpr DisplayGeometry kDelayTextRight{{201, 327, 231, 334}, 1};
constexpr DisplayGeometry kFeedbackTextRight{{239, 327, 269, 334}, 1};
constexpr DisplayGeometry kLevelTextRight{{277, 327, 307, 334}, 1};

}  // namespace delay::skin
