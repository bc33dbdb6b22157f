// The built-in demo input: about eight seconds of stereo music, generated, that
// makes each effect audible.
#pragma once

#include "stereo_signal.h"

constexpr double kDemoSeconds = 8.0;

// Sections (seconds): plucked chord progression 0-2.4, silence to 3.0, a drum
// pattern 3.0-4.2, silence to 4.7, a sustained chord 4.7-6.3, silence to 6.6,
// loud struck notes 6.6-7.3 and the same notes 24 dB quieter 7.3-8.0. The
// result peaks at -6 dBFS and is the same on every call at a given rate.
StereoSignal generateDemoSignal(int sampleRate);

// Section boundaries, for tests and for anyone describing the signal.
struct DemoSection {
    const char* name;
    double start;
    double end;
};
inline constexpr DemoSection kDemoSections[] = {
    {"plucked chords", 0.0, 2.4}, {"silence", 2.4, 3.0},     {"drums", 3.0, 4.2},
    {"silence", 4.2, 4.7},        {"sustained chord", 4.7, 6.3}, {"silence", 6.3, 6.6},
    {"loud notes", 6.6, 7.3},     {"quiet notes", 7.3, 8.0},
};
