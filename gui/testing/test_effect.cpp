#include "test_effect.h"

#include <new>

#include "host_text.h"
#include "sample_guard.h"
#include "test_editor.h"

using namespace guitest;

TestEffect::TestEffect(audioMasterCallback callback, bool withEditor)
    : BankedEffect(callback, kNumPrograms, kNumParams, {"MarvexGuiTest", "Marvex GUI Test", fourCharId('M', 'x', 'G', 't')}) {
    setNumInputs(2);
    setNumOutputs(2);
    setCanReplacing(true);
    const float init[kNumParams] = {0.75f, 0.5f, 0.0f};
    const float other[kNumParams] = {0.25f, 0.8f, 1.0f};
    fillProgram(0, init);
    fillProgram(1, other);
    nameProgram(0, "Init");
    nameProgram(1, "Other");
    setProgram(0);
    if (withEditor && !new (std::nothrow) TestEditor(this)) reportCreationFailure();
}

void TestEffect::setParameter(VstInt32 index, float value) {
    if (!validParameter(index)) return;
    values[index] = value;
    storeInProgram(index, value);
    notifyEditor(index, value);
}

float TestEffect::getParameter(VstInt32 index) {
    if (validParameter(index)) return values[index];
    return index == kMeterReading ? meter.load() : 0.0f;
}

void TestEffect::getParamName(VstInt32 index, char* text) {
    static const char* const names[kNumParams] = {"Level", "Pan", "Switch"};
    copyHostText(text, validParameter(index) ? names[index] : "", kVstMaxParamStrLen);
}

void TestEffect::getParamDisplay(VstInt32 index, char* text) {
    if (!validParameter(index)) {
        copyHostText(text, "", kVstMaxParamStrLen);
        return;
    }
    formatHostText(text, kVstMaxParamStrLen, "%.2f", static_cast<double>(values[index].load()));
}

void TestEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] += finiteOrSilence(inputs[c][i]);
}

void TestEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] = finiteOrSilence(inputs[c][i]);
}
