// The LV2 plug-in: one effect instance per LV2 instance, driven through its
// VST 2.x record exactly as a VST host drives it (the record's entries clamp
// parameters, refuse bad blocks and set flush-to-zero), so both formats make
// the same sound. Control ports reach the effect through setParameter at the
// start of the block in which they changed; readings go out after it.
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "banked_effect.h"
#include "plugin_facts.h"
#include "port_layout.h"

namespace {

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class DspInstance {
public:
    explicit DspInstance(float rate) : sampleRate(rate) {}
    ~DspInstance() { closeEffect(); }
    DspInstance(const DspInstance&) = delete;
    DspInstance& operator=(const DspInstance&) = delete;

    // A fresh effect at the instance's rate; false when none could be made.
    bool makeEffect();
    void connect(std::uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(std::uint32_t frames);

private:
    // Frames of the scratch buffers that stand in for unconnected audio ports.
    static constexpr std::uint32_t kScratchFrames = 1024;

    void closeEffect();
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, float opt = 0.0f) {
        return record->dispatcher(record, opcode, 0, value, nullptr, opt);
    }
    void applyControls();
    void process(float** inputs, float** outputs, std::uint32_t frames);
    void processWithScratch(std::uint32_t frames);
    void writeReadings();

    float sampleRate;
    BankedEffect* effect = nullptr;
    AEffect* record = nullptr;
    std::unique_ptr<PortLayout> layout;
    float* audio[PortLayout::kAudioPorts] = {};
    float* controls[PortLayout::kMaxControls] = {};
    std::uint32_t appliedBits[PortLayout::kMaxControls] = {};
    bool applied[PortLayout::kMaxControls] = {};
    bool hasRun = false;  // since the effect was made
    float silence[kScratchFrames] = {};
    float discard[2][kScratchFrames] = {};
};

bool DspInstance::makeEffect() {
    closeEffect();
    try {
        effect = lv2PluginFacts().createEffect(quietHost);
    } catch (...) {
        effect = nullptr;
    }
    if (!effect) return false;
    if (effect->creationFailed()) {
        delete effect;
        effect = nullptr;
        return false;
    }
    record = effect->getAeffect();
    if (!layout) layout = std::make_unique<PortLayout>(effect->parameters(), effect->readings());
    // As a VST host starts an effect: open, then the rate.
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, sampleRate);
    for (bool& a : applied) a = false;
    hasRun = false;
    return true;
}

void DspInstance::closeEffect() {
    if (!record) return;
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);  // deletes the effect
    record = nullptr;
    effect = nullptr;
}

void DspInstance::connect(std::uint32_t port, void* data) {
    if (port < PortLayout::kAudioPorts) {
        audio[port] = static_cast<float*>(data);
    } else if (port - PortLayout::kAudioPorts < PortLayout::kMaxControls) {
        controls[port - PortLayout::kAudioPorts] = static_cast<float*>(data);
    }
}

void DspInstance::activate() {
    // An instance starts every activation from silence: one that has run
    // before gets a fresh effect (the effects keep their delay lines and
    // filters across effMainsChanged).
    if (hasRun) makeEffect();
    if (record) dispatch(effMainsChanged, 1);
}

void DspInstance::deactivate() {
    if (record) dispatch(effMainsChanged, 0);
}

void DspInstance::applyControls() {
    for (std::uint32_t i = 0; i < layout->controlInputCount(); ++i) {
        const float* port = controls[i];
        if (!port) continue;
        const float value = *port;
        const std::uint32_t bits = bitsOf(value);
        if (applied[i] && appliedBits[i] == bits) continue;
        applied[i] = true;
        appliedBits[i] = bits;
        const std::uint32_t index = PortLayout::kAudioPorts + i;
        record->setParameter(record, layout->parameterAt(index), normalizedValue(*layout->parameterRowAt(index), value));
    }
}

void DspInstance::process(float** inputs, float** outputs, std::uint32_t frames) {
    record->processReplacing(record, inputs, outputs, static_cast<VstInt32>(frames));
}

void DspInstance::processWithScratch(std::uint32_t frames) {
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = frames - done < kScratchFrames ? frames - done : kScratchFrames;
        float* inputs[2], *outputs[2];
        for (std::uint32_t c = 0; c < 2; ++c) {
            float* in = audio[PortLayout::kLeftIn + c];
            float* out = audio[PortLayout::kLeftOut + c];
            inputs[c] = in ? in + done : silence;
            outputs[c] = out ? out + done : discard[c];
        }
        process(inputs, outputs, n);
        done += n;
    }
}

void DspInstance::writeReadings() {
    const std::uint32_t first = layout->firstReadingPort();
    for (std::uint32_t i = 0; i < layout->readingPortCount(); ++i) {
        float* port = controls[first - PortLayout::kAudioPorts + i];
        if (port) *port = record->getParameter(record, layout->readingAt(first + i)->index);
    }
}

void DspInstance::run(std::uint32_t frames) {
    if (!record) {  // a fresh effect could not be made: silence
        for (std::uint32_t c = PortLayout::kLeftOut; c <= PortLayout::kRightOut; ++c)
            if (audio[c]) std::memset(audio[c], 0, frames * sizeof(float));
        return;
    }
    applyControls();
    if (frames > 0) {
        hasRun = true;
        const bool allConnected = audio[0] && audio[1] && audio[2] && audio[3];
        if (allConnected && frames <= 0x7FFFFFFFu) {
            float* inputs[2] = {audio[PortLayout::kLeftIn], audio[PortLayout::kRightIn]};
            float* outputs[2] = {audio[PortLayout::kLeftOut], audio[PortLayout::kRightOut]};
            process(inputs, outputs, frames);
        } else {
            processWithScratch(frames);
        }
    }
    writeReadings();
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    if (!(rate > 0.0) || !std::isfinite(rate)) return nullptr;
    try {
        auto instance = std::make_unique<DspInstance>(static_cast<float>(rate));
        if (!instance->makeEffect()) return nullptr;
        return instance.release();
    } catch (...) {
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) {
    static_cast<DspInstance*>(handle)->connect(port, data);
}

void activate(LV2_Handle handle) {
    try {
        static_cast<DspInstance*>(handle)->activate();
    } catch (...) {
    }
}

void run(LV2_Handle handle, std::uint32_t frames) { static_cast<DspInstance*>(handle)->run(frames); }

void deactivate(LV2_Handle handle) { static_cast<DspInstance*>(handle)->deactivate(); }

void cleanup(LV2_Handle handle) {
    try {
        delete static_cast<DspInstance*>(handle);
    } catch (...) {
    }
}

const void* extensionData(const char*) { return nullptr; }

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    static const LV2_Descriptor descriptor = {
        lv2PluginFacts().uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
