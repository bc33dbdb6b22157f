// The second effect base class: dispatches opcodes 25 to 68, wraps the rest of
// the host callback and gives every extended operation its default.
#pragma once

#include <cstdint>

#include "effect_base.h"
#include "processing_path_request.h"
#include "relaxed.h"

// No operation here is pure virtual, so a plug-in class overrides only the ones it answers and
// inherits the rest. The processing-path state below is private: processingPath() reads it, and
// offerProcessingPaths sets it up.
class EffectBaseExt : public EffectBase {
public:
    // PluginWithEditor constructs the plug-in's effect class from the host callback alone, so that
    // class supplies the program and parameter counts itself when it calls this constructor.
    EffectBaseExt(audioMasterCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams);

    // recordDispatcher reaches this override through the EffectBase pointer for each opcode the
    // host sends to a live object, including the first effClose, and deletes the object right
    // after that effClose returns.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    virtual EditorBase* getEditor();
    virtual VstIntPtr hostWantMidi(VstInt32 filter);
    virtual void* hostGetTime(VstInt32 filter);
    virtual VstIntPtr hostTempoAt(VstInt32 position);
    // The void* arguments here and further down pass the host's structures through untyped, so
    // nothing checks that a pointer matches the structure its opcode uses.
    virtual VstInt32 processEvents(void* events);
    virtual VstIntPtr hostGetNumAutomatableParameters();
    virtual VstIntPtr hostGetParameterQuantization();
    virtual bool canBeAutomated(VstInt32 index);
    virtual bool string2Parameter(VstInt32 index, char* text);
    virtual float channelParameterValue(VstInt32 channel, VstInt32 index);
    virtual VstInt32 getNumProgramCategories();
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);
    virtual bool copyProgram(VstInt32 destination);
    virtual bool hostIOChanged();
    virtual bool hostNeedIdle();
    virtual bool hostSizeWindow(VstInt32 width, VstInt32 height);
    virtual float hostGetSampleRate();
    virtual VstInt32 hostGetBlockSize();
    virtual VstIntPtr hostGetInputLatency();
    virtual VstIntPtr hostGetOutputLatency();
    // Hands back another plug-in's raw AEffect record, not an EffectBase object.
    virtual AEffect* hostGetPreviousPlug(VstInt32 input);
    virtual AEffect* hostGetNextPlug(VstInt32 output);
    virtual void connectInput(VstInt32 index, bool connected);
    virtual void connectOutput(VstInt32 index, bool connected);
    virtual bool getInputProperties(VstInt32 index, void* properties);
    virtual bool getOutputProperties(VstInt32 index, void* properties);
    virtual VstInt32 getPlugCategory();
    virtual VstIntPtr hostWillReplaceOrAccumulate();
    virtual VstIntPtr hostGetCurrentProcessLevel();
    virtual VstIntPtr hostGetAutomationState();
    virtual void setExtIsAsync(bool on);
    virtual void setExtHasBuffer(bool on);
    virtual VstInt32 getCurrentPosition();
    virtual float* getDestinationBuffer();
    virtual bool hostOfflineRead(void* task, VstInt32 option, bool readSource);
    virtual bool hostOfflineWrite(void* task, VstInt32 option);
    virtual bool hostOfflineStart(void* files, VstInt32 fileCount, VstInt32 newFileCount);
    virtual bool hostOfflineGetCurrentPass();
    virtual bool hostOfflineGetCurrentMetaPass();
    virtual bool offlineNotify(void* files, VstInt32 count, bool start);
    virtual bool offlinePrepare(void* task, VstInt32 count);
    virtual bool offlineRun(void* task, VstInt32 count);
    virtual VstInt32 offlinePassCount();
    virtual VstInt32 offlineMetaPassCount();
    virtual void hostSetOutputSampleRate(float rate);
    // The first argument is a pointer-sized integer rather than a typed pointer, as in
    // setSpeakerArrangement below, so whatever it carries has to be cast back by its reader.
    virtual bool hostGetSpeakerArrangement(VstIntPtr first, void* second);
    virtual bool hostGetVendorString(char* text);
    virtual bool hostGetProductString(char* text);
    virtual VstIntPtr hostGetVendorVersion();
    virtual VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    virtual VstInt32 hostCanDo(char* text);
    virtual void setIsSynth(bool on);
    virtual void setNoSoundInStop(bool on);
    virtual VstIntPtr hostGetLanguage();
    virtual void* hostOpenWindow(void* window);
    virtual bool hostCloseWindow(void* window);
    virtual void* hostGetDirectory();
    virtual bool hostUpdateDisplay();
    virtual bool processVarIo(void* varIo);
    virtual bool setSpeakerArrangement(VstIntPtr input, void* output);
    virtual void setBlockSizeAndSampleRate(VstInt32 size, float rate);
    virtual bool setBypass(bool on);
    // These fill a buffer the host owns, and the signature does not carry its size. copyHostText
    // and formatHostText write at most maxChars characters plus the terminator, so an override
    // passes the limit for that buffer.
    virtual bool getEffectName(char* text);
    virtual bool getErrorText(char* text);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual VstInt32 getVendorVersion();
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    virtual VstInt32 canDo(char* text);
    virtual void* getIcon();
    virtual bool setViewPosition(VstInt32 x, VstInt32 y);
    virtual VstInt32 getTailSize();
    virtual VstInt32 idle();
    virtual bool getParameterProperties(VstInt32 index, void* properties);
    virtual bool keysRequired();
    virtual VstInt32 getVstVersion();
    virtual VstInt32 getMidiProgramName(VstInt32 channel, void* name);
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, void* current);
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, void* category);
    virtual bool hasMidiProgramsChanged(VstInt32 channel);
    virtual bool getMidiKeyName(VstInt32 channel, void* keyName);
    virtual bool beginSetProgram();
    virtual bool endSetProgram();
    virtual bool hostBeginEdit(VstInt32 index);
    virtual bool hostEndEdit(VstInt32 index);
    virtual bool hostOpenFileSelector(void* selector);

    // The processing path the next block runs (processing_path_request.h).
    ProcessingPath processingPath() const { return static_cast<ProcessingPath>(currentPath.load()); }

protected:
    // The paths this plug-in's loops come in (pathBit of each); the instance
    // starts on the fastest of them the processor runs. Without a call only
    // the reference exists.
    void offerProcessingPaths(std::uint32_t paths);

private:
    // Works on the vendor-specific ProcessingPathRequest record: select is -1 to only ask, or a
    // path to run from the next block on. current and available come back as the running path and
    // a pathBit mask.
    VstIntPtr answerProcessingPath(ProcessingPathRequest& request);

    // A pathBit mask: bit 0 is the reference, bit 1 SSE2 and bit 2 AVX2. pathBit(Reference) is 1u
    // << 0 = 1, and a class offering all three passes 1 + 2 + 4 = 7.
    Relaxed<std::uint32_t> offeredPaths{pathBit(ProcessingPath::Reference)};
    // Kept as std::int32_t, the enum's underlying type, and cast back by processingPath(); 0 is
    // the reference. Relaxed orders this against nothing else, so another thread may see this
    // field and offeredPaths change in either order.
    Relaxed<std::int32_t> currentPath{static_cast<std::int32_t>(ProcessingPath::Reference)};
};
