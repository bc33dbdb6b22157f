/*
 * Builds the plug-in's AEffect record and maps the host's calls onto virtual methods. The
 * constructor zeroes the record, points its entry functions at the record* functions and stores
 * this in object, which fromAeffect reads back after checking the magic. dispatcher turns opcodes
 * into calls on the virtuals, dropping null text pointers and out-of-range programs, and every
 * host call goes through callHost, which does nothing without a callback. The effect owns its
 * editor and deletes it when destroyed.
 */
#include "effect_base.h"

#include <cmath>
#include <cstring>

#include "editor_base.h"
#include "host_text.h"
#include "record_entries.h"

EffectBase::EffectBase(audioMasterCallback callback, VstInt32 programs, VstInt32 params)
    : hostCallback(callback), numPrograms(programs), numParams(params) {
    // Zeroing covers every field not set below, such as realQualities, offQualities and
    // initialDelay.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = recordDispatcher;
    cEffect.process = recordProcess;
    cEffect.setParameter = recordSetParameter;
    cEffect.getParameter = recordGetParameter;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    // One input and two outputs until setNumInputs or setNumOutputs changes them.
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.user = nullptr;
    // BankedEffect's constructor replaces this through setUniqueId.
    cEffect.uniqueID = fourCharId('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = recordProcessReplacing;
}

EffectBase::~EffectBase() {
    EditorBase* owned = editor;
    // The pointer is cleared before the delete, so anything the editor's destructor reaches
    // through the effect finds no editor.
    editor = nullptr;
    delete owned;
}

EffectBase* EffectBase::fromAeffect(AEffect* effect) {
    // A null pointer, or a record without the magic this constructor writes, gives null.
    if (!effect || effect->magic != kEffectMagic) return nullptr;
    return static_cast<EffectBase*>(effect->object);
}

void EffectBase::setEditor(EditorBase* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void EffectBase::setParameter(VstInt32, float) {}
float EffectBase::getParameter(VstInt32) { return 0.0f; }

void EffectBase::setParameterAndAutomate(VstInt32 index, float value) {
    setParameter(index, value);
    // setParameter runs first, so the host hears of a value the effect already holds.
    if (hostCallback) callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void EffectBase::processReplacing(float**, float**, VstInt32) {}

VstIntPtr EffectBase::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose:
            // The editor closes first, while the effect is whole: a drag in
            // progress still tells the host its end.
            if (editor) editor->closeView();
            close();
            return 0;
        case effSetProgram:
            // Out-of-range programs are ignored here, so setProgram overrides only see valid
            // indices from the host.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName: if (text) setProgramName(text); return 0;
        case effGetProgramName: if (text) getProgramName(text); return 0;
        case effGetParamLabel: if (text) getParamLabel(index, text); return 0;
        case effGetParamDisplay: if (text) getParamDisplay(index, text); return 0;
        case effGetParamName: if (text) getParamName(index, text); return 0;
        case effGetVu: {
            // getVu's value times 32767, truncated: 0.5 reports 16383. NaN or an infinity reports
            // 0.
            float vu = getVu() * 32767.0f;
            if (!std::isfinite(vu)) return 0;
            return static_cast<VstIntPtr>(vu);
        }
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
        case effMainsChanged:
            // 0 switches off; any other value switches on.
            if (value == 0) onMainsOff(); else onMainsOn();
            return 0;
        case effEditGetRect:
            if (editor && ptr) return editor->reportRect(static_cast<ERect**>(ptr));
            return 0;
        case effEditOpen: return editor ? editor->openView(ptr) : 0;
        case effEditClose: if (editor) editor->closeView(); return 0;
        case effEditIdle: if (editor) editor->onIdle(); return 0;
        case effIdentify: return fourCharId('N', 'v', 'E', 'f');
        // A nonzero index sets isPreset, a single program's data rather than the bank's.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk: return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        default: return 0;  // effEditDraw/Mouse/Key/Top/Sleep and anything unknown
    }
}

VstInt32 EffectBase::getProgram() { return currentProgram; }
void EffectBase::setProgram(VstInt32 program) { currentProgram = program; }
void EffectBase::setProgramName(char* text) { if (text) *text = '\0'; }
void EffectBase::getProgramName(char* text) { copyHostText(text, "", 0); }
void EffectBase::getParamLabel(VstInt32, char* text) { copyHostText(text, "", 0); }
void EffectBase::getParamDisplay(VstInt32, char* text) { copyHostText(text, "", 0); }
void EffectBase::getParamName(VstInt32, char* text) { copyHostText(text, "", 0); }
VstInt32 EffectBase::getChunk(void**, bool) { return 0; }
VstInt32 EffectBase::setChunk(void*, VstInt32, bool) { return 0; }

void EffectBase::storeSampleRate(float rate) {
    // A rate no engine could run at is ignored rather than stored.
    if (!std::isfinite(rate) || rate <= 0.0f) return;
    // An unchanged rate returns early, so sampleRateChanged runs only on a real change; 48000 sent
    // twice rebuilds once.
    if (rate == sampleRate.load()) return;
    sampleRate = rate;
    sampleRateChanged();
}

void EffectBase::setSampleRate(float rate) { storeSampleRate(rate); }
// The block size is stored as given, with no check.
void EffectBase::setBlockSize(VstInt32 size) { blockSize = size; }

void EffectBase::setUniqueId(VstInt32 id) { cEffect.uniqueID = id; }
void EffectBase::setNumInputs(VstInt32 n) { cEffect.numInputs = n; }
void EffectBase::setNumOutputs(VstInt32 n) { cEffect.numOutputs = n; }

// Sets or clears only the given bits, leaving other flags as they were.
void EffectBase::setFlag(VstInt32 flag, bool on) {
    if (on) cEffect.flags |= flag; else cEffect.flags &= ~flag;
}

void EffectBase::setHasVu(bool on) { setFlag(effFlagsHasVu, on); }
void EffectBase::setHasClip(bool on) { setFlag(effFlagsHasClip, on); }
void EffectBase::setCanMono(bool on) { setFlag(effFlagsCanMono, on); }
void EffectBase::setCanReplacing(bool on) { setFlag(effFlagsCanReplacing, on); }
void EffectBase::setProgramsAreChunks(bool on) { setFlag(effFlagsProgramChunks, on); }
void EffectBase::setRealQualities(VstInt32 n) { cEffect.realQualities = n; }
void EffectBase::setOffQualities(VstInt32 n) { cEffect.offQualities = n; }
void EffectBase::setInitialDelay(VstInt32 n) { cEffect.initialDelay = n; }
float EffectBase::getSampleRate() { return sampleRate; }
VstInt32 EffectBase::getBlockSize() { return blockSize; }

VstIntPtr EffectBase::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (!hostCallback) return 0;
    // The host always receives this effect's own AEffect record.
    return hostCallback(&cEffect, opcode, index, value, ptr, opt);
}

VstIntPtr EffectBase::hostVersion() {
    VstIntPtr answer = callHost(audioMasterVersion);
    // A host answering 0 is treated as version 1.
    return answer != 0 ? answer : 1;
}
VstIntPtr EffectBase::hostCurrentId() { return callHost(audioMasterCurrentId); }
VstIntPtr EffectBase::hostIdle() { return callHost(audioMasterIdle); }

bool EffectBase::isInputConnected(VstInt32 input) {
    // The host answers 0 for a connected pin, hence the comparison; value 0 asks about an input, 1
    // about an output.
    return callHost(audioMasterPinConnected, input, 0) == 0;
}
bool EffectBase::isOutputConnected(VstInt32 output) {
    return callHost(audioMasterPinConnected, output, 1) == 0;
}
