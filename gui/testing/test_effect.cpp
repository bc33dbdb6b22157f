/*
 * Implements the test effect: three parameters held in relaxed values and mirrored into the
 * current program, a meter reading served through getParameter at index 3, and audio copied
 * through finiteOrSilence. The constructor fills two programs, selects the first, then makes the
 * editor when asked.
 */
#include "test_effect.h"

#include <new>

#include "parameter_texts.h"
#include "sample_guard.h"
#include "test_editor.h"

using namespace guitest;

namespace {
constexpr ParameterInfo kParameters[kNumParams] = {
    {"Level", "Level", "", twoDecimalsText, 0.75f},
    {"Pan", "Pan", "", twoDecimalsText, 0.5f},
    {"Switch", "Switch", "", twoDecimalsText, 0.0f, ParameterKind::Switch},
};
}  // namespace

TestEffect::TestEffect(audioMasterCallback callback, bool withEditor)
    : BankedEffect(callback, kNumPrograms, kParameters, {"MarvexGuiTest", "Marvex GUI Test", fourCharId('M', 'x', 'G', 't')}) {
    setNumInputs(2);
    setNumOutputs(2);
    setCanReplacing(true);
    // Program 1 gets level 0.25, pan 0.8 and the switch on; program 0 keeps the table defaults
    // 0.75, 0.5 and 0.
    const float other[kNumParams] = {0.25f, 0.8f, 1.0f};
    fillWithDefaults(0);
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
    // The editor hears of every valid change, from the host or from its own controls.
    notifyEditor(index, value);
}

float TestEffect::getParameter(VstInt32 index) {
    if (validParameter(index)) return values[index];
    // Index 3 gives the meter; any other index that is no parameter gives 0.
    return index == kMeterReading ? meter.load() : 0.0f;
}

void TestEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    // process adds to what the outputs already hold, while processReplacing overwrites them.
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] += finiteOrSilence(inputs[c][i]);
}

void TestEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] = finiteOrSilence(inputs[c][i]);
}
