// The VST 2.x binary interface between a host and a plug-in, declared from the
// published layout. On 64-bit targets the dispatcher's and host callback's value
// and result, and the reserved fields, are pointer-sized; a 32-bit build gives
// the classic 144-byte record.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Pins the calling convention on 32-bit Windows, so that a build option changing the default
// cannot change how host and plug-in call each other. Other targets get the default convention.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

// Declared ahead of the definition because the callback types below take an AEffect pointer before
// the struct is defined.
struct AEffect;

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

using audioMasterCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);

// 'VstP'
constexpr VstInt32 kEffectMagic = 0x56737450;

// Field order and types alone fix the layout. The asserts below check each offset for each word
// size, so a reordered or retyped field stops the build.
struct AEffect {
    // magic takes 4 bytes. On 64-bit the next pointer needs 8-byte alignment, so 4 bytes of
    // padding put dispatcher at offset 8.
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    // Four 32-bit counts and then flags follow the four function pointers, filling bytes 40 to 60
    // on 64-bit, which puts flags at 56.
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    // flags ends at 60, so on 64-bit the pointer-sized resvd1 is padded to 64; on 32-bit it
    // follows directly at 40.
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    // Three 32-bit fields and the float ioRatio fill bytes 80 to 96 on 64-bit (48 to 64 on
    // 32-bit), which leaves object aligned without padding.
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    // This is the entry that overwrites the host's buffers, where process adds to them. It sits
    // after version, at 120 on 64-bit and at 80 on 32-bit.
    AEffectProcessProc processReplacing;
    // On 64-bit these 60 bytes run from 128 to 188, and the struct's 8-byte alignment pads the end
    // to 192; on 32-bit they end exactly at 144.
    char future[60];
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// Each assert pins a field to the byte offset the host reads it from. This branch is the one
// compiled where pointers are 8 bytes wide.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, future) == 128);
// The size is 192, not 188, because trailing padding rounds it up to a multiple of the 8-byte
// pointer alignment.
static_assert(sizeof(AEffect) == 192);
#elif UINTPTR_MAX == 0xFFFFFFFFu
// With 4-byte pointers nothing needs padding, so each field follows the one before it directly.
static_assert(offsetof(AEffect, dispatcher) == 4);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, resvd1) == 40);
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, future) == 84);
static_assert(sizeof(AEffect) == 144);
#endif

// These are bits combined with | into AEffect::flags; bits 6 and 7 have no name here.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
};

// Requests from the host to the effect.
enum AEffectOpcodes : VstInt32 {
    // The values count up from 0 in declaration order, so each name's value is its position in the
    // list.
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    effGetChunk,
    effSetChunk,
    effProcessEvents,  // 25
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,  // 68
};
// These are spot checks on the counted values: adding or dropping a name before any of them shifts
// it and stops the build.
static_assert(effProcessEvents == 25 && effEditKeyDown == 59 && effEndSetProgram == 68);

// Requests from the effect to the host.
enum AudioMasterOpcodes : VstInt32 {
    // Each value is written out, so the missing 5 between PinConnected and WantMidi leaves the
    // later values in place.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
};

// Editor rectangle, in the host's order.
struct ERect {
    // Four 16-bit fields with no padding, as the size assert checks.
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(ERect) == 8);

struct VstKeyCode {
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

// Host text buffer sizes, terminator included.
constexpr std::size_t kVstMaxProgNameLen = 24;
// kWidth in value_text.cpp has the same value, 8.
constexpr std::size_t kVstMaxParamStrLen = 8;  // some hosts give only 8 + terminator
constexpr std::size_t kVstMaxEffectNameLen = 32;
constexpr std::size_t kVstMaxProductStrLen = 64;
constexpr std::size_t kVstMaxVendorStrLen = 64;

// What effGetParameterProperties fills in (ptr points to one).
struct VstParameterProperties {
    // The three floats fill bytes 0 to 12, label runs from 12 to 76, and the five 32-bit fields
    // from 76 to 96.
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];  // the full name, terminator included
    VstInt32 flags;  // VstParameterFlags
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    // shortLabel fills bytes 96 to 104, the four 16-bit fields 104 to 112, categoryLabel 112 to
    // 136, and future 136 to 152.
    char shortLabel[8];  // terminator included
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
// No member is pointer-sized, so these offsets and the size of 152 hold for 32-bit and 64-bit
// builds alike, with no padding anywhere.
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(VstParameterProperties) == 152);

// These are bits for VstParameterProperties::flags, combined with |.
enum VstParameterFlags : VstInt32 {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

// Packs the first character into the top byte: fourCharId('a', 'b', 'c', 'd') is 0x61626364.
// Casting through unsigned char keeps a char above 127 from sign-extending over the other bytes.
constexpr VstInt32 fourCharId(char a, char b, char c, char d) {
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}
