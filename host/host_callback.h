// The host callback marvex gives plug-ins: it answers the questions an effect
// may ask while being configured and while rendering.
#pragma once

#include <optional>

#include "vst_abi.h"

VstIntPtr VSTCALLBACK marvexHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);

// What the callback reports for audioMasterGetSampleRate / GetBlockSize.
void setHostTiming(float sampleRate, int blockSize);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// While an editor window is shown (marvex edit), a plug-in may ask for another
// size (audioMasterSizeWindow, "sizeWindow" in audioMasterCanDo): the callback
// agrees and keeps the latest request for the window to follow.
class EditorSizeRequests {
public:
    EditorSizeRequests();   // starts listening
    ~EditorSizeRequests();  // stops; plug-ins are told no again
    EditorSizeRequests(const EditorSizeRequests&) = delete;
    EditorSizeRequests& operator=(const EditorSizeRequests&) = delete;

    // The latest request since the last call, if any.
    std::optional<WindowSize> take();
};
