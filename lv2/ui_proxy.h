// The effect an LV2 editor runs against. The editor lives in a library of its
// own, apart from the DSP, so it gets a stand-in: the plug-in's own effect
// class (so each value a port sets reads back as the DSP's effect reads it)
// that never processes audio, whose readings are the ones the DSP reports on
// its output ports, and whose host is the LV2 UI session (lv2/ui_session.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin_parts.h"
#include "relaxed.h"

class ReadingMirror {
public:
    virtual ~ReadingMirror() = default;
    // A reading as the DSP reported it.
    virtual void showReading(std::int32_t index, float value) = 0;
    // Whether the editor's live controls should follow the readings yet.
    virtual bool readingsShown() = 0;
};

// A plug-in editor that asks the mirror, not the effect's own (silent)
// state, whether the readings are worth showing.
template <typename Editor>
class MirroredEditor : public Editor {
public:
    using Editor::Editor;

protected:
    bool readingsReady() override {
        auto* mirror = dynamic_cast<ReadingMirror*>(this->effect);
        return mirror && mirror->readingsShown();
    }
};

template <typename Plugin>
class UiProxy final : public PluginWithEditor<EffectOf<Plugin>, MirroredEditor<EditorOf<Plugin>>>,
                      public ReadingMirror {
    using Effect = EffectOf<Plugin>;
    using Base = PluginWithEditor<Effect, MirroredEditor<EditorOf<Plugin>>>;

public:
    explicit UiProxy(audioMasterCallback callback) : Base(callback) {}

    float getParameter(VstInt32 index) override {
        const std::ptrdiff_t slot = slotOf(index);
        return slot >= 0 ? mirrored[slot].load() : Effect::getParameter(index);
    }

    void showReading(std::int32_t index, float value) override {
        const std::ptrdiff_t slot = slotOf(index);
        if (slot >= 0) mirrored[slot] = value;
    }

    bool readingsShown() override {
        const ReadingTable readings = this->readings();
        for (std::size_t i = 0; i < readings.size() && i < kMaxReadings; ++i)
            if (readings[i].gatesEditor) return mirrored[i].load() != 0.0f;
        return true;
    }

private:
    static constexpr std::size_t kMaxReadings = 16;

    std::ptrdiff_t slotOf(std::int32_t index) const {
        const ReadingTable readings = this->readings();
        for (std::size_t i = 0; i < readings.size() && i < kMaxReadings; ++i)
            if (readings[i].index == index) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    Relaxed<float> mirrored[kMaxReadings] = {};
};
