// The host callback marvex gives plug-ins: it answers the questions an effect
// may ask while being configured and while rendering.
#pragma once

#include "vst_abi.h"

VstIntPtr VSTCALLBACK marvexHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);

// What the callback reports for audioMasterGetSampleRate / GetBlockSize.
void setHostTiming(float sampleRate, int blockSize);
