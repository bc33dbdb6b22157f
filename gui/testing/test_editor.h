// The toolkit's test editor, built like every plug-in editor: a background
// bitmap loaded with the editor, the control bitmaps and the window made on
// open and dropped on close.
#pragma once

#include "controls.h"
#include "gui_editor.h"

class SkinBitmap;
class TestEffect;

namespace guitest {
// Bitmap numbers of the test skin (kept apart from the plug-ins' numbers).
inline constexpr int kBackgroundBitmap = 900;
inline constexpr int kFaderBackBitmap = 901;
inline constexpr int kFaderHandleBitmap = 902;
inline constexpr int kSliderBackBitmap = 903;
inline constexpr int kSliderHandleBitmap = 904;
inline constexpr int kSwitchBitmap = 905;
inline constexpr int kMeterOnBitmap = 906;
inline constexpr int kMeterOffBitmap = 907;

// The layout, in window pixels.
inline constexpr PixelRect kLevelRect{20, 20, 40, 110};  // vertical fader, travel 20 to 100
inline constexpr int kLevelMinPos = 20;
inline constexpr int kLevelMaxPos = 100;
inline constexpr PixelRect kPanRect{60, 20, 150, 28};  // horizontal fader, travel 60 to 144
inline constexpr int kPanMinPos = 60;
inline constexpr int kPanMaxPos = 144;
inline constexpr PixelRect kSwitchRect{60, 40, 80, 52};
inline constexpr PixelRect kLevelDisplayRect{60, 64, 110, 78};
inline constexpr PixelRect kPanDisplayRect{60, 86, 110, 100};
inline constexpr PixelRect kMeterRect{130, 40, 136, 110};
}  // namespace guitest

class TestEditor : public GuiEditor, public ValueListener {
public:
    explicit TestEditor(TestEffect* effect);
    ~TestEditor() override;

    VstIntPtr openView(void* parent) override;
    void closeView() override;
    void onIdle() override;
    void parameterChanged(VstInt32 index, float value) override;
    void valueChanged(Canvas& canvas, ValueControl* control) override;

    VerticalFader* levelFader() const { return level; }
    HorizontalFader* panFader() const { return pan; }
    ToggleButton* switchButton() const { return toggle; }
    ValueDisplay* levelDisplay() const { return levelText; }
    ValueDisplay* panDisplay() const { return panText; }
    LedMeter* meter() const { return meterBar; }

private:
    SkinBitmap* background;
    SkinBitmap* bitmaps[7] = {};
    VerticalFader* level = nullptr;
    HorizontalFader* pan = nullptr;
    ToggleButton* toggle = nullptr;
    ValueDisplay* levelText = nullptr;
    ValueDisplay* panText = nullptr;
    LedMeter* meterBar = nullptr;
};
