// What the plug-in editors share: a skin of numbered bitmaps, a table of
// controls made in order when the editor opens, and the flow of values
// between those controls and the effect. A plug-in editor is its table (see
// the builders below, each given its geometry from the skin) plus, where it
// has meters or moving read-outs, the condition under which the idle feeds
// them. A control whose tag is one of the effect's parameters sets it and
// tells the host; the bitmaps to load are those the rows draw.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "controls.h"
#include "gui_editor.h"
#include "parameter_info.h"
#include "skin_geometry.h"

class SkinBitmap;

enum class ControlKind : std::uint8_t { Toggle, VerticalFader, HorizontalFader, Display, Meter };

// The tag of a control that sets no parameter (read-outs and meters).
inline constexpr std::int32_t kNoParameter = -1;

// One row of an editor's control table: what the control means (the
// parameter it sets or the value it shows) over where the skin puts it.
struct ControlSpec {
    ControlKind kind = ControlKind::Display;
    std::int32_t tag = kNoParameter;  // the parameter it sets; a reading's index for read-out faders
    std::int32_t source = 0;    // the getParameter index whose value the control shows
    PixelRect rect{};
    std::int32_t bitmap = 0;    // toggle: its two-state picture; fader: track; meter: lit picture
    std::int32_t bitmap2 = 0;   // fader: handle; meter: unlit picture
    std::int32_t minPos = 0;    // fader: first and last handle position along its axis
    std::int32_t maxPos = 0;
    std::int32_t style = 0;     // fader, display or meter style
    PixelPoint handleOffset{};  // fader
    // Fader: what a control-click sets. Without one, the default in the
    // parameter table (the toolkit's 0.5 for a fader of no parameter).
    std::optional<float> defaultValue;
    std::int32_t ledCount = 0;  // meter
    ValueDisplay::Converter converter = nullptr;  // display
    // Parameter indices (bit i for index i) whose change makes the control
    // read its source again; 0 for controls that only the idle feeds.
    std::uint32_t follows = 0;
    // Fed from its source by the idle: meters and read-out faders.
    bool live = false;
};

constexpr std::uint32_t parameterBit(std::int32_t index) {
    return index >= 0 && index < 32 ? std::uint32_t{1} << index : 0;
}

// A switch for parameter tag.
constexpr ControlSpec toggleButton(std::int32_t tag, const ToggleGeometry& g) {
    ControlSpec s;
    s.kind = ControlKind::Toggle;
    s.tag = s.source = tag;
    s.rect = g.rect;
    s.bitmap = g.bitmap;
    s.follows = parameterBit(tag);
    return s;
}

// A fader for parameter tag.
constexpr ControlSpec fader(std::int32_t tag, const FaderGeometry& g, std::optional<float> defaultValue = {}) {
    ControlSpec s;
    s.kind = g.vertical ? ControlKind::VerticalFader : ControlKind::HorizontalFader;
    s.tag = s.source = tag;
    s.rect = g.rect;
    s.bitmap = g.track;
    s.bitmap2 = g.handle;
    s.minPos = g.minPos;
    s.maxPos = g.maxPos;
    s.style = g.style;
    s.handleOffset = g.handleOffset;
    s.defaultValue = defaultValue;
    s.follows = parameterBit(tag);
    return s;
}

// A fader that shows reading reads: the idle moves it; a drag changes nothing
// in the effect (its tag is no parameter) and the next idle puts it back.
constexpr ControlSpec readOutFader(std::int32_t reads, const FaderGeometry& g) {
    ControlSpec s = fader(reads, g);
    s.follows = 0;
    s.live = true;
    return s;
}

// A read-out of parameter (or reading) shows, as converter writes it.
constexpr ControlSpec valueDisplay(std::int32_t shows, const DisplayGeometry& g, ValueDisplay::Converter converter) {
    ControlSpec s;
    s.kind = ControlKind::Display;
    s.source = shows;
    s.rect = g.rect;
    s.style = g.style;
    s.converter = converter;
    s.follows = parameterBit(shows);
    return s;
}

// An LED meter the idle feeds from reading reads.
constexpr ControlSpec ledMeter(std::int32_t reads, const MeterGeometry& g) {
    ControlSpec s;
    s.kind = ControlKind::Meter;
    s.source = reads;
    s.rect = g.rect;
    s.bitmap = g.lit;
    s.bitmap2 = g.unlit;
    s.ledCount = g.ledCount;
    s.style = g.style;
    s.live = true;
    return s;
}

// The control re-reads its source after changes of these parameters as well.
constexpr ControlSpec alsoFollows(ControlSpec s, std::uint32_t parameters) {
    s.follows |= parameters;
    return s;
}

// A display converter from a parameter text: the read-out writes what text
// writes, within the display's buffer.
template <ValueText text>
void readout(float value, char* out) {
    text(value, out, ValueDisplay::kTextSize - 1);
}

struct EditorLayout {
    SkinFrame frame;                         // the background; its size is the editor's
    std::span<const ControlSpec> controls;  // in the order they are made and added
    // Loaded with the bitmaps the controls draw, though none of them does.
    std::span<const std::int32_t> alsoLoaded = {};
    std::int32_t readoutFont = 5;     // font and colour of every read-out
    RgbaColor readoutColor = ColorYellow;
};

class SkinnedEditor : public GuiEditor, public ValueListener {
public:
    static constexpr std::size_t kMaxControls = 32;
    static constexpr std::size_t kMaxBitmaps = 24;

    // layout and parameters must outlive the editor (tables with static
    // storage); parameters gives the faders' defaults.
    SkinnedEditor(EffectBase* effect, const EditorLayout& layout, ParameterTable parameters = {});
    ~SkinnedEditor() override;

    // Makes the window (a child of parent, or headless without one) and the
    // controls, each showing the effect's current value. 1 when open.
    VstIntPtr openView(void* parent) override;
    void closeView() override;
    // Feeds the live controls when the readings are ready, then redraws what changed.
    void onIdle() override;
    // Every control that shows index reads the effect's value again; nothing while closed.
    // Safe from any thread: closeView waits for a call in progress.
    void parameterChanged(VstInt32 index, float value) override;
    void valueChanged(Canvas& canvas, ValueControl* control) override;
    // Gestures reach the host only for the parameters the controls set: a
    // drag on a read-out fader is nothing the host should hear about.
    void beginEdit(std::int32_t tag) override;
    void endEdit(std::int32_t tag) override;

    const EditorLayout& getLayout() const { return layout; }
    std::size_t controlCount() const { return layout.controls.size(); }
    // The control made from row i of the table; null while closed or when it could not be made.
    ValueControl* control(std::size_t i) const { return i < kMaxControls ? controls[i] : nullptr; }
    // A bitmap of the layout while open (the background always); null otherwise.
    SkinBitmap* bitmap(std::int32_t number) const;
    // The bitmaps loaded on open and released on close.
    std::span<const std::int32_t> bitmapNumbers() const { return {bitmapList, bitmapCount}; }
    // Whether a control with this tag sets a parameter of the effect.
    bool setsParameter(std::int32_t tag) const;

protected:
    // Whether the readings are worth showing on this idle (e.g. audio has run).
    virtual bool readingsReady() { return true; }

private:
    ValueControl* makeControl(const ControlSpec& row);
    float defaultFor(const ControlSpec& row) const;
    void releaseBitmaps();

    const EditorLayout& layout;
    ParameterTable parameters;
    SkinBitmap* background;  // decoded when the editor first opens
    std::int32_t bitmapList[kMaxBitmaps] = {};
    std::size_t bitmapCount = 0;
    SkinBitmap* loaded[kMaxBitmaps] = {};
    ValueControl* controls[kMaxControls] = {};
    // The controls may be touched by parameterChanged (possibly on another
    // thread) only while open; closeView clears it, then waits for calls in flight.
    std::atomic<bool> controlsLive{false};
    std::atomic<int> callsInFlight{0};
};
