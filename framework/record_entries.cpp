/*
 * Bridges the AEffect record's function slots to the effect object. A null object from fromAeffect
 * makes each entry do nothing. Blocks reach the effect only when usableBlock passes, and then
 * under ScopedFlushToZero. effClose alone ends the object's life: it is dispatched once, then the
 * object is deleted.
 */
#include "record_entries.h"

#include "effect_base.h"
#include "float_environment.h"
#include "sample_guard.h"

namespace {

// A block is only handed on when every channel the effect announced is there.
bool usableBlock(const AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    // A zero or negative frame count, or a missing array, skips the whole block, and the outputs
    // are left as the host gave them.
    if (frames <= 0 || !inputs || !outputs) return false;
    for (VstInt32 c = 0; c < effect->numInputs; ++c)
        if (!inputs[c]) return false;
    for (VstInt32 c = 0; c < effect->numOutputs; ++c)
        if (!outputs[c]) return false;
    return true;
}

}  // namespace

VstIntPtr VSTCALLBACK recordDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                       void* ptr, float opt) {
    EffectBase* object = EffectBase::fromAeffect(effect);
    // A record with no object behind it answers 0 to every opcode.
    if (!object) return 0;
    try {
        if (opcode == effClose) {
            // Once only: the closing may call the host (the editor ends a
            // drag), which may answer with another effClose.
            if (!object->startClosing()) return 0;
            // The effect gets effClose like any other opcode before deletion; its answer is
            // ignored and 1 is returned.
            object->dispatcher(opcode, index, value, ptr, opt);
            delete object;
            return 1;
        }
        return object->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VSTCALLBACK recordProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    EffectBase* object = EffectBase::fromAeffect(effect);
    if (!object || !usableBlock(effect, inputs, outputs, frames)) return;
    // Constructed after the checks and destroyed when the function returns, so the host's
    // floating-point mode is restored before control leaves, even if process throws.
    ScopedFlushToZero flush;
    try {
        object->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK recordProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    EffectBase* object = EffectBase::fromAeffect(effect);
    if (!object || !usableBlock(effect, inputs, outputs, frames)) return;
    ScopedFlushToZero flush;
    try {
        object->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK recordSetParameter(AEffect* effect, VstInt32 index, float value) {
    EffectBase* object = EffectBase::fromAeffect(effect);
    // A value that sanitizeParameter rejects never reaches the effect.
    if (!object || !sanitizeParameter(value)) return;
    try {
        object->setParameter(index, value);
    } catch (...) {
    }
}

float VSTCALLBACK recordGetParameter(AEffect* effect, VstInt32 index) {
    EffectBase* object = EffectBase::fromAeffect(effect);
    if (!object) return 0.0f;
    try {
        return object->getParameter(index);
    } catch (...) {
        // A throwing getParameter reads as 0 to the host.
        return 0.0f;
    }
}
