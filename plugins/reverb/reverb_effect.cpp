#include "reverb_effect.h"

#include <cmath>

#include "host_text.h"
#include "reverb_parameters.h"
#include "reverb_text.h"
#include "sample_guard.h"

using namespace reverb;

namespace {

std::int32_t engineRate(float hostRate) { return static_cast<std::int32_t>(engineRateFor(hostRate)); }

}  // namespace

ReverbEffect::ReverbEffect(audioMasterCallback callback)
    : BankedEffect(callback, kNumPrograms, kNumParams, {"MarvexVerb", "MarvexVerb", fourCharId('R', 'E', 'V', 's')}) {
    monoInput = 0.0f;
    setNumInputs(2);
    setNumOutputs(2);
    setCanMono(true);
    setCanReplacing(true);
    offerProcessingPaths(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2));
    for (VstInt32 p = 0; p < kNumPrograms; ++p) fillProgram(p, kFreshProgram);
    nameProgram(0, kFactoryPrograms[0].name);
    initPrograms();
    setProgram(0);
}

ReverbEffect::~ReverbEffect() = default;

void ReverbEffect::initPrograms() {
    engine = std::make_unique<ReverbEngine>(engineRate(getSampleRate()));
    for (VstInt32 p = 1; p < kNumPrograms; ++p) {
        float values[kNumParams];
        for (int i = 0; i < kNumParams; ++i) values[i] = kFreshProgram[i];
        values[kPreDelay] = kFactoryPrograms[p].preDelay;
        values[kRoomSize] = kFactoryPrograms[p].roomSize;
        values[kDamping] = kFactoryPrograms[p].damping;
        fillProgram(p, values);
        nameProgram(p, kFactoryPrograms[p].name);
    }
}

void ReverbEffect::sampleRateChanged() {
    if (engine) engine->setSampleRate(engineRate(getSampleRate()));
}

void ReverbEffect::setParameter(VstInt32 index, float value) {
    if (!validParameter(index)) return;
    switch (index) {
        case kPreDelay: engine->setPreDelay(value); break;
        case kRoomSize: engine->setRoomSize(value); break;
        case kDamping: engine->setDamping(value); break;
        case kWidth: engine->setWidth(value); break;
        case kWetMix: engine->setMix(value); break;
        case kHighShelf: engine->setHighShelf(value); break;
        case kLowShelf: engine->setLowShelf(value); break;
        case kBalance: engine->setBalance(value); break;
        case kMonoInput: monoInput = value; break;
        default: break;  // spare and meters: only stored
    }
    storeInProgram(index, value);
}

float ReverbEffect::getParameter(VstInt32 index) {
    switch (index) {
        case kPreDelay: return engine->getPreDelay();
        case kRoomSize: return engine->getRoomSize();
        case kDamping: return engine->getDamping();
        case kWidth: return engine->getWidth();
        case kWetMix: return engine->getMix();
        case kHighShelf: return engine->getHighShelf();
        case kMeterLeft: return engine->getMeter(0);
        case kMeterRight: return engine->getMeter(1);
        case kLowShelf: return engine->getLowShelf();
        case kBalance: return engine->getBalance();
        case kMonoInput: return monoInput;
        default: return 0.0f;
    }
}

void ReverbEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    engine->setProcessingPath(processingPath());
    engine->processAdding(inputs[0], inputs[1], outputs[0], outputs[1], frames, 1, monoInput);
}

void ReverbEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    engine->setProcessingPath(processingPath());
    engine->processReplacing(inputs[0], inputs[1], outputs[0], outputs[1], frames, 1, monoInput);
}

void ReverbEffect::onMainsOff() { engine->mute(); }
void ReverbEffect::onMainsOn() { engine->resume(); }

void ReverbEffect::getParamName(VstInt32 index, char* text) {
    if (validParameter(index)) copyHostText(text, kParamNames[index], kVstMaxParamStrLen);
}

void ReverbEffect::getParamLabel(VstInt32 index, char* text) {
    if (!validParameter(index)) return;
    const char* label = "";
    switch (index) {
        case kPreDelay: label = "ms"; break;
        case kDamping: case kWidth: case kWetMix: label = "%"; break;
        case kHighShelf: case kLowShelf: label = "dB"; break;
        default: break;
    }
    copyHostText(text, label, kVstMaxParamStrLen);
}

void ReverbEffect::getParamDisplay(VstInt32 index, char* text) {
    if (!validParameter(index)) return;
    const float v = getParameter(index);
    constexpr std::size_t n = kVstMaxParamStrLen;
    switch (index) {
        case kPreDelay: preDelayText(v, text, n); break;
        case kRoomSize: roomSizeText(v, text, n); break;
        case kDamping: case kWidth: case kWetMix: percentText(v, text, n); break;
        case kHighShelf: case kLowShelf: shelfGainText(v, text, n); break;
        case kBalance:  // -100 full left, 0 centre, 100 full right
            formatHostText(text, n, "%ld", std::lround((static_cast<double>(v) - 0.5) * 200.0));
            break;
        case kMonoInput: copyHostText(text, v != 0.0f ? "on" : "off", n); break;
        default: formatHostText(text, n, "%.2f", static_cast<double>(v)); break;  // spare and meters
    }
}
