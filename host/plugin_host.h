// Loading a VST 2.x plug-in library and driving one instance of it the way a
// DAW does: through the exported entry function and the AEffect record only.
#pragma once

#include <memory>
#include <string>

#include "vst_abi.h"

class PluginLibrary {
public:
    // Opens the library and finds VSTPluginMain (or, failing that, main).
    // Returns null and fills error when that is not possible.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    using EntryProc = AEffect* (*)(audioMasterCallback);
    EntryProc entry() const { return entryProc; }
    const std::string& path() const { return libraryPath; }

private:
    PluginLibrary(void* handle, EntryProc proc, std::string path);
    void* handle;
    EntryProc entryProc;
    std::string libraryPath;
};

// The callback hosts answer with when nothing else is wanted: version 2400,
// everything else 0.
VstIntPtr VSTCALLBACK defaultHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);

class PluginInstance {
public:
    // Calls the entry function; null (with error) when it returns no effect or
    // a record without the right magic.
    static std::unique_ptr<PluginInstance> create(const PluginLibrary& library, std::string& error,
                                                  audioMasterCallback callback = defaultHostCallback);
    ~PluginInstance();  // effClose

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return record; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;

    int numPrograms() const { return record->numPrograms; }
    int numParams() const { return record->numParams; }
    int numInputs() const { return record->numInputs; }
    int numOutputs() const { return record->numOutputs; }
    VstInt32 flags() const { return record->flags; }
    VstInt32 uniqueId() const { return record->uniqueID; }
    VstInt32 version() const { return record->version; }
    bool canReplacing() const { return (record->flags & effFlagsCanReplacing) != 0 && record->processReplacing; }

    VstIntPtr vstVersion() const { return dispatch(effGetVstVersion); }
    VstIntPtr vendorVersion() const { return dispatch(effGetVendorVersion); }
    VstIntPtr category() const { return dispatch(effGetPlugCategory); }
    // 1 yes, -1 no, 0 don't know.
    VstIntPtr canDo(const std::string& capability) const;

    std::string effectName() const;
    std::string vendorString() const;
    std::string productString() const;
    std::string programName() const;            // current program
    std::string programNameIndexed(int index) const;  // empty when the plug-in declines
    std::string paramName(int index) const;
    std::string paramLabel(int index) const;
    std::string paramDisplay(int index) const;

    int program() const { return static_cast<int>(dispatch(effGetProgram)); }
    void setProgram(int index) const { dispatch(effSetProgram, 0, index); }
    void setParameter(int index, float value) const { record->setParameter(record, index, value); }
    float getParameter(int index) const { return record->getParameter(record, index); }

    // Sets rate and block size and switches processing on (effMainsChanged 1).
    void start(float sampleRate, int blockSize) const;
    void stop() const;  // effMainsChanged 0

    // The same steps one by one, for hosts that configure the effect between
    // effOpen and effMainsChanged 1.
    void open() const { dispatch(effOpen); }
    void setSampleRate(float sampleRate) const { dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate); }
    void setBlockSize(int blockSize) const { dispatch(effSetBlockSize, 0, blockSize); }
    void resume() const { dispatch(effMainsChanged, 0, 1); }
    void processReplacing(float** inputs, float** outputs, int frames) const;
    void processAccumulating(float** inputs, float** outputs, int frames) const;

private:
    explicit PluginInstance(AEffect* effect) : record(effect) {}
    std::string text(VstInt32 opcode, int index, std::size_t bufferSize) const;
    AEffect* record;
};

// "MxDs" for an ID packed with its first character in the top byte.
std::string uniqueIdText(VstInt32 id);
