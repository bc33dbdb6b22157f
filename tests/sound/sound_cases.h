// The cases the same-sound checks render: every factory program of every
// plug-in, and settings that reach the corners of each processing loop, on
// noise, an impulse and a tone (and noise added into a filled output), in
// blocks of uneven sizes, with the meter readings after every block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace sound {

constexpr int kRate = 44100;
constexpr int kFrames = 32768;

enum class Signal { Noise, Impulse, Tone, NoiseAdded };

struct Setting {
    int index;
    float value;
};

struct SoundCase {
    std::string key;  // unique per plug-in: "p3/noise", "filters/tone", ...
    int program = 0;
    std::vector<Setting> settings;  // applied after the program
    Signal signal = Signal::Noise;
};

struct Rendering {
    std::vector<float> left, right;
    std::vector<float> readings;  // every reading index after every block, in order
    float peak() const;
};

// The cases for a plug-in, by its unique ID (empty for an unknown one).
std::vector<SoundCase> casesFor(VstInt32 uniqueId);
// The getParameter indices of its meters and other readings.
std::vector<int> readingIndices(VstInt32 uniqueId);

// A fresh instance at kRate, running the path given (-1: whatever it picks),
// renders the case. Throws std::runtime_error when the instance cannot be made
// or refuses the path.
Rendering render(const PluginLibrary& library, const SoundCase& c, int path = -1);

// The paths the plug-in offers on this processor (bit i for path i); 0 when
// it does not answer the processing-path request.
std::uint32_t availablePaths(const PluginLibrary& library);

// A compact summary of a rendering: a few levels and samples per channel and
// the final readings, kept from the code before the processing loops were
// made block-wise.
struct Fingerprint {
    std::string key;  // "<unique ID as 4 chars>/<case key>"
    float peak = 0.0f;
    std::vector<float> levels;    // RMS of each quarter, left then right
    std::vector<float> samples;   // at samplePositions(), left then right
    std::vector<float> readings;  // after the last block
};

std::vector<int> samplePositions();
Fingerprint fingerprintOf(const std::string& key, const Rendering& r, std::size_t readingCount);
std::string formatFingerprint(const Fingerprint& f);
// Parses the lines formatFingerprint writes; blank lines and lines starting with # are skipped.
std::vector<Fingerprint> parseFingerprints(const std::string& text);

}  // namespace sound
