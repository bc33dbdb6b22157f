/*
 * Answers the questions a plug-in asks its host through one callback: fixed identity strings, the
 * sample rate and block size set by setHostTiming, an offline process level, and editor resize
 * requests. Resize requests are accepted only while an EditorSizeRequests object exists. Its
 * constructor clears and enables listening, the callback stores each valid request packed into one
 * atomic, and take() hands out the latest request and clears it. All shared state is atomic
 * because the callback may be called from any thread.
 */
#include "host_callback.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// Plug-ins may ask from whatever thread they like; keep the answers atomic.
std::atomic<float> hostRate{44100.0f};
std::atomic<int> hostBlock{512};

// Editor size requests: width and height packed into one value, so a reader
// never sees half of a request; 0 when none is pending.
std::atomic<bool> sizeListening{false};
std::atomic<std::uint64_t> pendingSize{0};

constexpr VstIntPtr kProcessLevelOffline = 4;
constexpr int kMaxWindowSide = 16384;

// Refuses with 0 when nothing is listening or a side is outside 1..16384. A later valid request
// overwrites an earlier unread one. Width goes in the upper 32 bits, so 800 x 600 packs to (800 <<
// 32) | 600. That value is never 0 because both sides are positive.
VstIntPtr requestSize(VstInt32 width, VstIntPtr height) {
    if (!sizeListening.load() || width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide)
        return 0;
    pendingSize.store(static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint64_t>(height));
    return 1;
}

VstIntPtr canDo(const void* ptr) {
    if (!ptr) return 0;
    const char* what = static_cast<const char*>(ptr);
    // Only sizeWindow is claimed, and only while listening, so once the window is gone the plug-in
    // is told resizing is unsupported.
    if (std::strcmp(what, "sizeWindow") == 0) return sizeListening.load() ? 1 : 0;
    return 0;
}
}  // namespace

void setHostTiming(float sampleRate, int blockSize) {
    hostRate = sampleRate;
    hostBlock = blockSize;
}

EditorSizeRequests::EditorSizeRequests() {
    // Clears any request left from an earlier window before listening starts, so take() cannot
    // return a stale size.
    pendingSize.store(0);
    sizeListening.store(true);
}

EditorSizeRequests::~EditorSizeRequests() { sizeListening.store(false); }

std::optional<WindowSize> EditorSizeRequests::take() {
    // exchange reads and clears in one step. A request arriving concurrently is either returned
    // now or kept for the next call.
    const std::uint64_t packed = pendingSize.exchange(0);
    if (packed == 0) return std::nullopt;
    return WindowSize{static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu)};
}

VstIntPtr VSTCALLBACK marvexHostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        // The rate is truncated to an integer; 44100.5 reports 44100.
        case audioMasterGetSampleRate: return static_cast<VstIntPtr>(hostRate.load());
        case audioMasterGetBlockSize: return hostBlock.load();
        case audioMasterGetCurrentProcessLevel: return kProcessLevelOffline;
        case audioMasterSizeWindow: return requestSize(index, value);
        case audioMasterCanDo: return canDo(ptr);
        case audioMasterGetVendorString:
            if (!ptr) return 0;
            // snprintf bounds the copy to the ABI's buffer length and always terminates it.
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
