/*
 * Extends the base dispatcher to the later opcodes and adds wrappers for the matching host calls.
 * dispatcher converts between raw opcode arguments and typed virtuals: pointers are checked before
 * a text or properties call, booleans become 1 or 0, and anything it does not handle falls through
 * to EffectBase::dispatcher. Most virtual defaults answer as unsupported (false, 0 or null) for
 * subclasses to override. Two vendor-specific requests are routed here, an editor snapshot and the
 * processing-path query, whose set of paths and starting path offerProcessingPaths fixes.
 */
#include "effect_base_ext.h"

#include "cpu_features.h"
#include "editor_base.h"
#include "editor_snapshot_request.h"

EffectBaseExt::EffectBaseExt(audioMasterCallback callback, VstInt32 programs, VstInt32 params)
    : EffectBase(callback, programs, params) {}

VstIntPtr EffectBaseExt::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    // Opcodes whose value is a 32-bit quantity read it narrowed once here.
    const auto v32 = static_cast<VstInt32>(value);
    switch (opcode) {
        case effProcessEvents: return processEvents(ptr);
        case effCanBeAutomated: return canBeAutomated(index) ? 1 : 0;
        // A null text answers 0 and the && keeps string2Parameter from running.
        case effString2Parameter: return text && string2Parameter(index, text) ? 1 : 0;
        case effGetNumProgramCategories: return getNumProgramCategories();
        // The category travels in value and the program index in index, so they swap places in the
        // call.
        case effGetProgramNameIndexed: return text && getProgramNameIndexed(v32, index, text) ? 1 : 0;
        case effCopyProgram: return copyProgram(index) ? 1 : 0;
        // Connection changes always answer 1, whatever the override does.
        case effConnectInput: connectInput(index, value != 0); return 1;
        case effConnectOutput: connectOutput(index, value != 0); return 1;
        case effGetInputProperties: return ptr && getInputProperties(index, ptr) ? 1 : 0;
        case effGetOutputProperties: return ptr && getOutputProperties(index, ptr) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effGetCurrentPosition: return getCurrentPosition();
        // The buffer pointer goes back to the host in the integer return.
        case effGetDestinationBuffer: return reinterpret_cast<VstIntPtr>(getDestinationBuffer());
        case effOfflineNotify: return offlineNotify(ptr, v32, index != 0) ? 1 : 0;
        case effOfflinePrepare: return offlinePrepare(ptr, v32) ? 1 : 0;
        case effOfflineRun: return offlineRun(ptr, v32) ? 1 : 0;
        case effProcessVarIo: return processVarIo(ptr) ? 1 : 0;
        case effSetSpeakerArrangement: return setSpeakerArrangement(value, ptr) ? 1 : 0;
        // Always answers 1; the rate still goes through storeSampleRate's checks.
        case effSetBlockSizeAndSampleRate: setBlockSizeAndSampleRate(v32, opt); return 1;
        case effSetBypass: return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
        case effGetErrorText: return text && getErrorText(text) ? 1 : 0;
        case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
        case effGetProductString: return text && getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        // index carries the request's four-character id; vendorSpecific below routes on it.
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        case effCanDo: return text ? canDo(text) : 0;
        case effGetTailSize: return getTailSize();
        case effIdle: return idle();
        case effGetIcon: return reinterpret_cast<VstIntPtr>(getIcon());
        case effSetViewPosition: return setViewPosition(index, v32) ? 1 : 0;
        case effGetParameterProperties: return ptr && getParameterProperties(index, ptr) ? 1 : 0;
        // The answer is inverted: 0 means the plug-in wants keys, 1 that it does not.
        case effKeysRequired: return keysRequired() ? 0 : 1;
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            if (!editor) return 0;
            // Without an editor key events answer 0. The key code's three fields come from index,
            // the low byte of value and the low byte of opt's integer part; opt 258.0 gives 2.
            VstKeyCode key{index, static_cast<unsigned char>(value & 0xFF),
                           static_cast<unsigned char>(static_cast<int>(opt) & 0xFF)};
            return opcode == effEditKeyDown ? editor->keyDown(key) : editor->keyUp(key);
        }
        // Without an editor the knob mode answers 0.
        case effSetEditKnobMode: return editor ? editor->setKnobStyle(value) : 0;
        case effGetMidiProgramName: return getMidiProgramName(index, ptr);
        case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, ptr);
        case effGetMidiProgramCategory: return getMidiProgramCategory(index, ptr);
        case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
        case effGetMidiKeyName: return getMidiKeyName(index, ptr) ? 1 : 0;
        case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
        case effEndSetProgram: return endSetProgram() ? 1 : 0;
        // Everything else, the opcodes 0 to 24 included, goes to the first base class.
        default: return EffectBase::dispatcher(opcode, index, value, ptr, opt);
    }
}

EditorBase* EffectBaseExt::getEditor() { return editor; }
// The filter travels in the value argument.
VstIntPtr EffectBaseExt::hostWantMidi(VstInt32 filter) { return callHost(audioMasterWantMidi, 0, filter); }
void* EffectBaseExt::hostGetTime(VstInt32 filter) {
    // The host's answer is taken as a pointer; 0 gives null.
    return reinterpret_cast<void*>(callHost(audioMasterGetTime, 0, filter));
}
VstIntPtr EffectBaseExt::hostTempoAt(VstInt32 position) { return callHost(audioMasterTempoAt, 0, position); }
// Incoming events are ignored and answered with 0.
VstInt32 EffectBaseExt::processEvents(void*) { return 0; }
VstIntPtr EffectBaseExt::hostGetNumAutomatableParameters() {
    return callHost(audioMasterGetNumAutomatableParameters);
}
VstIntPtr EffectBaseExt::hostGetParameterQuantization() { return callHost(audioMasterGetParameterQuantization); }
// By default every parameter is automatable; BankedEffect narrows this.
bool EffectBaseExt::canBeAutomated(VstInt32) { return true; }
bool EffectBaseExt::string2Parameter(VstInt32, char*) { return false; }
float EffectBaseExt::channelParameterValue(VstInt32, VstInt32) { return 0.0f; }
VstInt32 EffectBaseExt::getNumProgramCategories() { return 1; }
bool EffectBaseExt::getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }
bool EffectBaseExt::copyProgram(VstInt32) { return false; }
// Any nonzero host answer counts as success, here and in the other bool wrappers.
bool EffectBaseExt::hostIOChanged() { return callHost(audioMasterIOChanged) != 0; }
bool EffectBaseExt::hostNeedIdle() { return callHost(audioMasterNeedIdle) != 0; }
bool EffectBaseExt::hostSizeWindow(VstInt32 width, VstInt32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
float EffectBaseExt::hostGetSampleRate() {
    callHost(audioMasterGetSampleRate);
    return sampleRate;
}
VstInt32 EffectBaseExt::hostGetBlockSize() {
    callHost(audioMasterGetBlockSize);
    return blockSize;
}
VstIntPtr EffectBaseExt::hostGetInputLatency() { return callHost(audioMasterGetInputLatency); }
VstIntPtr EffectBaseExt::hostGetOutputLatency() { return callHost(audioMasterGetOutputLatency); }
AEffect* EffectBaseExt::hostGetPreviousPlug(VstInt32) {
    // The plug index argument is not passed on; the host gets index 0.
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug));
}
AEffect* EffectBaseExt::hostGetNextPlug(VstInt32) {
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug));
}
void EffectBaseExt::connectInput(VstInt32, bool) {}
void EffectBaseExt::connectOutput(VstInt32, bool) {}
bool EffectBaseExt::getInputProperties(VstInt32, void*) { return false; }
bool EffectBaseExt::getOutputProperties(VstInt32, void*) { return false; }
// 2 is the synth category; otherwise 0, unknown.
VstInt32 EffectBaseExt::getPlugCategory() { return (cEffect.flags & effFlagsIsSynth) ? 2 : 0; }
VstIntPtr EffectBaseExt::hostWillReplaceOrAccumulate() { return callHost(audioMasterWillReplaceOrAccumulate); }
VstIntPtr EffectBaseExt::hostGetCurrentProcessLevel() { return callHost(audioMasterGetCurrentProcessLevel); }
VstIntPtr EffectBaseExt::hostGetAutomationState() { return callHost(audioMasterGetAutomationState); }
void EffectBaseExt::setExtIsAsync(bool on) { setFlag(effFlagsExtIsAsync, on); }
void EffectBaseExt::setExtHasBuffer(bool on) { setFlag(effFlagsExtHasBuffer, on); }
VstInt32 EffectBaseExt::getCurrentPosition() { return 0; }
float* EffectBaseExt::getDestinationBuffer() { return nullptr; }
bool EffectBaseExt::hostOfflineRead(void* task, VstInt32 option, bool readSource) {
    // readSource goes in index as 1 or 0, option in value and the task in ptr.
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, task) != 0;
}
bool EffectBaseExt::hostOfflineWrite(void* task, VstInt32 option) {
    return callHost(audioMasterOfflineWrite, 0, option, task) != 0;
}
bool EffectBaseExt::hostOfflineStart(void* files, VstInt32 fileCount, VstInt32 newFileCount) {
    // The new file count goes in index and the file count in value.
    return callHost(audioMasterOfflineStart, newFileCount, fileCount, files) != 0;
}
bool EffectBaseExt::hostOfflineGetCurrentPass() { return callHost(audioMasterOfflineGetCurrentPass) != 0; }
bool EffectBaseExt::hostOfflineGetCurrentMetaPass() {
    return callHost(audioMasterOfflineGetCurrentMetaPass) != 0;
}
bool EffectBaseExt::offlineNotify(void*, VstInt32, bool) { return false; }
bool EffectBaseExt::offlinePrepare(void*, VstInt32) { return false; }
bool EffectBaseExt::offlineRun(void*, VstInt32) { return false; }
VstInt32 EffectBaseExt::offlinePassCount() { return 0; }
VstInt32 EffectBaseExt::offlineMetaPassCount() { return 0; }
void EffectBaseExt::hostSetOutputSampleRate(float rate) {
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate);
}
bool EffectBaseExt::hostGetSpeakerArrangement(VstIntPtr first, void* second) {
    return callHost(audioMasterGetSpeakerArrangement, 0, first, second) != 0;
}
bool EffectBaseExt::hostGetVendorString(char* text) {
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}
bool EffectBaseExt::hostGetProductString(char* text) {
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}
VstIntPtr EffectBaseExt::hostGetVendorVersion() { return callHost(audioMasterGetVendorVersion); }
VstIntPtr EffectBaseExt::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}
// Any nonzero host answer is reported as 1, zero as 0.
VstInt32 EffectBaseExt::hostCanDo(char* text) { return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0; }
void EffectBaseExt::setIsSynth(bool on) { setFlag(effFlagsIsSynth, on); }
void EffectBaseExt::setNoSoundInStop(bool on) { setFlag(effFlagsNoSoundInStop, on); }
VstIntPtr EffectBaseExt::hostGetLanguage() { return callHost(audioMasterGetLanguage); }
void* EffectBaseExt::hostOpenWindow(void* window) {
    return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}
bool EffectBaseExt::hostCloseWindow(void* window) { return callHost(audioMasterCloseWindow, 0, 0, window) != 0; }
void* EffectBaseExt::hostGetDirectory() { return reinterpret_cast<void*>(callHost(audioMasterGetDirectory)); }
bool EffectBaseExt::hostUpdateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool EffectBaseExt::processVarIo(void*) { return false; }
bool EffectBaseExt::setSpeakerArrangement(VstIntPtr, void*) { return false; }
void EffectBaseExt::setBlockSizeAndSampleRate(VstInt32 size, float rate) {
    // The block size is stored without a check; the rate only when storeSampleRate accepts it.
    blockSize = size;
    storeSampleRate(rate);
}
bool EffectBaseExt::setBypass(bool) { return false; }
bool EffectBaseExt::getEffectName(char*) { return false; }
bool EffectBaseExt::getErrorText(char*) { return false; }
bool EffectBaseExt::getVendorString(char*) { return false; }
bool EffectBaseExt::getProductString(char*) { return false; }
VstInt32 EffectBaseExt::getVendorVersion() { return 0; }
VstIntPtr EffectBaseExt::vendorSpecific(VstInt32 index, VstIntPtr, void* ptr, float) {
    // A snapshot needs both a record and an editor; without either the request ends up answering
    // 0.
    if (index == kEditorSnapshotRequest && ptr && editor)
        return editor->snapshot(*static_cast<EditorSnapshotRequest*>(ptr)) ? 1 : 0;
    // The processing-path request reads and may change this instance's path.
    if (index == kProcessingPathRequest && ptr) return answerProcessingPath(*static_cast<ProcessingPathRequest*>(ptr));
    return 0;
}

void EffectBaseExt::offerProcessingPaths(std::uint32_t paths) {
    // The reference path is always added, so there is always a path to fall back to: offering only
    // AVX2 stores AVX2 plus reference.
    offeredPaths = paths | pathBit(ProcessingPath::Reference);
    // The starting path is the best offered one the processor runs, within the environment cap.
    currentPath = static_cast<std::int32_t>(defaultProcessingPath(offeredPaths));
}

VstIntPtr EffectBaseExt::answerProcessingPath(ProcessingPathRequest& request) {
    // Only paths both offered and run by this processor can be reported or selected.
    const std::uint32_t available = offeredPaths.load() & processorPaths();
    // A negative select only queries. A select at or beyond kProcessingPathCount, or naming a path
    // outside available, answers 0 and leaves the request and the current path untouched.
    if (request.select >= 0) {
        if (request.select >= kProcessingPathCount || !(available & (1u << request.select))) return 0;
        currentPath = request.select;
    }
    // On success the request gets back the path now in use and the bit set it may choose from.
    request.current = currentPath;
    request.available = available;
    return 1;
}
// By default the plug-in answers 0, don't know, to every capability.
VstInt32 EffectBaseExt::canDo(char*) { return 0; }
void* EffectBaseExt::getIcon() { return nullptr; }
bool EffectBaseExt::setViewPosition(VstInt32, VstInt32) { return false; }
VstInt32 EffectBaseExt::getTailSize() { return 0; }
VstInt32 EffectBaseExt::idle() { return 0; }
bool EffectBaseExt::getParameterProperties(VstInt32, void*) { return false; }
bool EffectBaseExt::keysRequired() { return false; }
VstInt32 EffectBaseExt::getVstVersion() { return 2100; }
VstInt32 EffectBaseExt::getMidiProgramName(VstInt32, void*) { return 0; }
// -1 answers that there is no current MIDI program.
VstInt32 EffectBaseExt::getCurrentMidiProgram(VstInt32, void*) { return -1; }
VstInt32 EffectBaseExt::getMidiProgramCategory(VstInt32, void*) { return 0; }
bool EffectBaseExt::hasMidiProgramsChanged(VstInt32) { return false; }
bool EffectBaseExt::getMidiKeyName(VstInt32, void*) { return false; }
bool EffectBaseExt::beginSetProgram() { return false; }
bool EffectBaseExt::endSetProgram() { return false; }
// The parameter index goes in the index argument; beginEdit and endEdit bracket a user gesture for
// the host's automation.
bool EffectBaseExt::hostBeginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool EffectBaseExt::hostEndEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
bool EffectBaseExt::hostOpenFileSelector(void* selector) {
    // A null selector is refused without asking the host.
    if (!selector) return false;
    return callHost(audioMasterOpenFileSelector, 0, 0, selector) != 0;
}
