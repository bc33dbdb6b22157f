// The reverb's parameters, factory programs and host names.
#pragma once

namespace reverb {

enum Param : int {
    kSpare = 0,  // kept for saved sessions; carries no meaning
    kPreDelay,
    kRoomSize,
    kDamping,
    kWidth,
    kWetMix,
    kHighShelf,
    kMeterLeft,  // read-only meters share the parameter indices
    kMeterRight,
    kLowShelf,
    kBalance,
    kMonoInput,
    kNumParams,
};

constexpr int kNumPrograms = 16;

// A freshly made program; program 0 keeps exactly these values.
constexpr float kFreshProgram[kNumParams] = {0.0f, 0.0f, 0.95f, 0.5f, 1.0f, 1.0f / 2.0f,
                                             0.5f, 0.0f, 0.0f,  0.5f, 0.5f, 0.0f};

struct FactoryProgram {
    const char* name;
    float preDelay;
    float roomSize;
    float damping;
};

// Programs differ only in pre-delay, room size and damping; the rest are the
// fresh values.
constexpr FactoryProgram kFactoryPrograms[kNumPrograms] = {
    {"Hall Voice", 0.0f, 0.95f, 0.5f},
    {"Big Ambience", 0.32f, 0.97f, 0.68f},
    {"Big Bright Hall", 0.1f, 0.99f, 0.14f},
    {"Cathedral - 8s", 0.04f, 1.0f, 0.88f},
    {"Church", 0.24f, 0.96f, 0.87f},
    {"Huge Warm Hall", 0.32f, 1.0f, 1.0f},
    {"Modern Hall", 0.44f, 0.89f, 0.7f},
    {"Drum Hall", 0.04f, 0.33f, 0.5f},
    {"Small Warm Hall", 0.1f, 0.89f, 1.0f},
    {"Big Snare", 0.0f, 0.93f, 0.95f},
    {"Large Drum Room", 0.05f, 0.9f, 0.7f},
    {"Pop Ballad Vox", 0.72f, 0.64f, 0.7f},
    {"Nice Vocal", 0.1f, 0.61f, 0.7f},
    {"Acoustic Guitar", 0.0f, 0.74f, 0.5f},
    {"Large Room", 0.1f, 0.89f, 0.7f},
    {"Small Room", 0.0f, 0.43f, 0.7f},
};

constexpr const char* kParamNames[kNumParams] = {"Spare", "PreDelay", "Size",  "Damping", "Width",   "Mix",
                                                 "High",  "Meter L",  "Meter R", "Low",   "Balance", "Mono"};

}  // namespace reverb
