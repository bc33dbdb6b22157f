// The plain functions stored in the AEffect record. Each recovers the effect
// object from the record and forwards to its virtual operation; none lets an
// exception reach the host.
#pragma once

#include "vst_abi.h"

VstIntPtr VSTCALLBACK recordDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                       void* ptr, float opt);
void VSTCALLBACK recordProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
void VSTCALLBACK recordProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
void VSTCALLBACK recordSetParameter(AEffect* effect, VstInt32 index, float value);
float VSTCALLBACK recordGetParameter(AEffect* effect, VstInt32 index);
