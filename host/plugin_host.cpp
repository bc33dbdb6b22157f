/*
 * PluginLibrary owns the loaded module and its entry function. PluginInstance calls that entry
 * with a host callback to get an AEffect record, then drives the record through its dispatcher and
 * function pointers. The library must stay loaded while any instance made from it lives, since the
 * record's code is in the module. Text queries go through zeroed buffers the plug-in fills, and
 * uniqueIdText renders the four-byte ID as characters.
 */
#include "plugin_host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform_module.h"

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::string why;
    void* handle = openModule(path, why);
    if (!handle) {
        error = "cannot load " + path + ": " + why;
        return nullptr;
    }
    // VSTPluginMain is tried first, and main is the fallback entry name.
    void* symbol = moduleSymbol(handle, "VSTPluginMain");
    if (!symbol) symbol = moduleSymbol(handle, "main");
    if (!symbol) {
        // The module is unloaded, so a failed open leaves nothing loaded.
        closeModule(handle);
        error = path + " is not a VST 2.x plug-in (no VSTPluginMain or main)";
        return nullptr;
    }
    return std::unique_ptr<PluginLibrary>(
        new PluginLibrary(handle, reinterpret_cast<EntryProc>(symbol), path));
}

PluginLibrary::PluginLibrary(void* h, EntryProc proc, std::string p)
    : handle(h), entryProc(proc), libraryPath(std::move(p)) {}

PluginLibrary::~PluginLibrary() {
    if (handle) closeModule(handle);
}

VstIntPtr VSTCALLBACK defaultHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    // 2400 is the VST 2.4 host version; every other request gets 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginLibrary& library, std::string& error,
                                                       audioMasterCallback callback) {
    // The entry function creates the effect and may call callback during this call.
    AEffect* effect = library.entry()(callback);
    if (!effect) {
        error = library.path() + ": the plug-in returned no effect";
        return nullptr;
    }
    // A record without the magic is not sent effClose, since no PluginInstance takes it over.
    if (effect->magic != kEffectMagic) {
        error = library.path() + ": the plug-in returned a record without the VST magic";
        return nullptr;
    }
    return std::unique_ptr<PluginInstance>(new PluginInstance(effect));
}

PluginInstance::~PluginInstance() {
    // effClose is the last call made on the record.
    if (record) record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, int index, std::size_t bufferSize) const {
    // Generous buffer, so that a plug-in that writes past the published size
    // still leaves us a terminated text.
    std::vector<char> buffer(std::max<std::size_t>(bufferSize, 256), '\0');
    dispatch(opcode, index, 0, buffer.data());
    // Forcing the last byte to zero bounds the copy below, whatever the plug-in wrote.
    buffer.back() = '\0';
    return buffer.data();
}

std::string PluginInstance::effectName() const { return text(effGetEffectName, 0, kVstMaxEffectNameLen); }
std::string PluginInstance::vendorString() const { return text(effGetVendorString, 0, kVstMaxVendorStrLen); }
std::string PluginInstance::productString() const { return text(effGetProductString, 0, kVstMaxProductStrLen); }
std::string PluginInstance::programName() const { return text(effGetProgramName, 0, kVstMaxProgNameLen); }
std::string PluginInstance::paramName(int index) const { return text(effGetParamName, index, kVstMaxParamStrLen); }
std::string PluginInstance::paramLabel(int index) const { return text(effGetParamLabel, index, kVstMaxParamStrLen); }
std::string PluginInstance::paramDisplay(int index) const {
    return text(effGetParamDisplay, index, kVstMaxParamStrLen);
}

std::string PluginInstance::programNameIndexed(int index) const {
    char buffer[256] = {};
    // A zero reply means the plug-in declined, so the buffer is not read.
    if (dispatch(effGetProgramNameIndexed, index, 0, buffer) == 0) return {};
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

VstIntPtr PluginInstance::canDo(const std::string& capability) const {
    // The plug-in takes a writable text; hand it a private copy.
    std::vector<char> buffer(capability.begin(), capability.end());
    // The appended zero terminates the text that effCanDo reads.
    buffer.push_back('\0');
    return dispatch(effCanDo, 0, 0, buffer.data());
}

void PluginInstance::start(float sampleRate, int blockSize) const {
    // The order is effOpen, sample rate, block size, then effMainsChanged 1 to switch processing
    // on.
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
}

void PluginInstance::stop() const { dispatch(effMainsChanged, 0, 0); }

void PluginInstance::processReplacing(float** inputs, float** outputs, int frames) const {
    record->processReplacing(record, inputs, outputs, frames);
}

void PluginInstance::processAccumulating(float** inputs, float** outputs, int frames) const {
    // Uses the record's process pointer, the accumulating counterpart of processReplacing.
    record->process(record, inputs, outputs, frames);
}

std::string uniqueIdText(VstInt32 id) {
    std::string out;
    // Takes the bytes from the top down, so the highest byte becomes the first character:
    // 0x41420043 gives "AB?C". The zero byte shows as '?', as does any byte outside 32..126.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        out += (c >= 32 && c < 127) ? c : '?';
    }
    return out;
}
