#include "host_callback.h"

#include <atomic>
#include <cstdio>

namespace {
// Plug-ins may ask from whatever thread they like; keep the answers atomic.
std::atomic<float> hostRate{44100.0f};
std::atomic<int> hostBlock{512};

constexpr VstIntPtr kProcessLevelOffline = 4;
}  // namespace

void setHostTiming(float sampleRate, int blockSize) {
    hostRate = sampleRate;
    hostBlock = blockSize;
}

VstIntPtr VSTCALLBACK marvexHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return static_cast<VstIntPtr>(hostRate.load());
        case audioMasterGetBlockSize: return hostBlock.load();
        case audioMasterGetCurrentProcessLevel: return kProcessLevelOffline;
        case audioMasterGetVendorString:
            if (!ptr) return 0;
            std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", "Brenmoor");
            return 1;
        case audioMasterGetProductString:
            if (!ptr) return 0;
            std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", "marvex");
            return 1;
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}
