// What the plug-in editors share: a skin of numbered bitmaps, a table of
// controls made in order when the editor opens, and the flow of values
// between those controls and the effect. A plug-in editor is its table (see
// the builders below) plus, where it has meters or moving read-outs, the
// condition under which the idle feeds them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "controls.h"
#include "gui_editor.h"

class SkinBitmap;

enum class ControlKind : std::uint8_t { Toggle, VerticalFader, HorizontalFader, Display, Meter };

// One row of an editor's control table.
struct ControlSpec {
    ControlKind kind = ControlKind::Display;
    std::int32_t tag = 0;       // the control's tag: the parameter it sets (0 for displays and meters)
    std::int32_t source = 0;    // the getParameter index whose value the control shows
    PixelRect rect{};
    std::int32_t bitmap = 0;    // toggle: its two-state picture; fader: track; meter: lit picture
    std::int32_t bitmap2 = 0;   // fader: handle; meter: unlit picture
    std::int32_t minPos = 0;    // fader: first and last handle position along its axis
    std::int32_t maxPos = 0;
    std::int32_t style = 0;     // fader, display or meter style
    PixelPoint handleOffset{};  // fader
    float defaultValue = 0.5f;  // fader: what a control-click sets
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

// A switch for parameter tag, drawn from a picture of its two states stacked.
constexpr ControlSpec toggleButton(std::int32_t tag, PixelRect rect, std::int32_t bitmap) {
    ControlSpec s;
    s.kind = ControlKind::Toggle;
    s.tag = s.source = tag;
    s.rect = rect;
    s.bitmap = bitmap;
    s.follows = parameterBit(tag);
    return s;
}

// A fader for parameter tag; its handle travels from minPos to maxPos.
constexpr ControlSpec verticalFader(std::int32_t tag, PixelRect rect, std::int32_t track, std::int32_t handle,
                                    std::int32_t minPos, std::int32_t maxPos, std::int32_t style,
                                    PixelPoint handleOffset = {}, float defaultValue = 0.5f) {
    ControlSpec s;
    s.kind = ControlKind::VerticalFader;
    s.tag = s.source = tag;
    s.rect = rect;
    s.bitmap = track;
    s.bitmap2 = handle;
    s.minPos = minPos;
    s.maxPos = maxPos;
    s.style = style;
    s.handleOffset = handleOffset;
    s.defaultValue = defaultValue;
    s.follows = parameterBit(tag);
    return s;
}

constexpr ControlSpec horizontalFader(std::int32_t tag, PixelRect rect, std::int32_t track, std::int32_t handle,
                                      std::int32_t minPos, std::int32_t maxPos, std::int32_t style,
                                      PixelPoint handleOffset = {}, float defaultValue = 0.5f) {
    ControlSpec s = verticalFader(tag, rect, track, handle, minPos, maxPos, style, handleOffset, defaultValue);
    s.kind = ControlKind::HorizontalFader;
    return s;
}

// A fader that shows a reading: the idle moves it; a drag changes nothing
// in the effect and the next idle puts it back.
constexpr ControlSpec readOutFader(ControlSpec fader) {
    fader.follows = 0;
    fader.live = true;
    return fader;
}

// A read-out of parameter (or reading) shows, as converter writes it.
constexpr ControlSpec valueDisplay(std::int32_t shows, PixelRect rect, std::int32_t style,
                                   ValueDisplay::Converter converter) {
    ControlSpec s;
    s.kind = ControlKind::Display;
    s.source = shows;
    s.rect = rect;
    s.style = style;
    s.converter = converter;
    s.follows = parameterBit(shows);
    return s;
}

// An LED meter the idle feeds from reading reads.
constexpr ControlSpec ledMeter(std::int32_t reads, PixelRect rect, std::int32_t lit, std::int32_t unlit,
                               std::int32_t ledCount, std::int32_t style) {
    ControlSpec s;
    s.kind = ControlKind::Meter;
    s.source = reads;
    s.rect = rect;
    s.bitmap = lit;
    s.bitmap2 = unlit;
    s.ledCount = ledCount;
    s.style = style;
    s.live = true;
    return s;
}

// The control re-reads its source after changes of these parameters as well.
constexpr ControlSpec alsoFollows(ControlSpec s, std::uint32_t parameters) {
    s.follows |= parameters;
    return s;
}

struct EditorLayout {
    std::int32_t background = 128;    // its size is the editor's
    std::int32_t width = 0;           // the background's size, used while that bitmap is missing
    std::int32_t height = 0;
    std::span<const std::int32_t> bitmaps;  // loaded on open, released on close
    std::span<const ControlSpec> controls;  // in the order they are made and added
    std::uint32_t automated = 0;      // tags (bits) whose control changes reach the effect
    std::int32_t readoutFont = 5;     // font and colour of every read-out
    RgbaColor readoutColor = ColorYellow;
};

class SkinnedEditor : public GuiEditor, public ValueListener {
public:
    static constexpr std::size_t kMaxControls = 32;
    static constexpr std::size_t kMaxBitmaps = 24;

    // layout must outlive the editor (a table with static storage).
    SkinnedEditor(EffectBase* effect, const EditorLayout& layout);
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

protected:
    // Whether the readings are worth showing on this idle (e.g. audio has run).
    virtual bool readingsReady() { return true; }

private:
    ValueControl* makeControl(const ControlSpec& row);
    void releaseBitmaps();

    const EditorLayout& layout;
    SkinBitmap* background;  // decoded when the editor first opens
    SkinBitmap* loaded[kMaxBitmaps] = {};
    ValueControl* controls[kMaxControls] = {};
    // The controls may be touched by parameterChanged (possibly on another
    // thread) only while open; closeView clears it, then waits for calls in flight.
    std::atomic<bool> controlsLive{false};
    std::atomic<int> callsInFlight{0};
};
