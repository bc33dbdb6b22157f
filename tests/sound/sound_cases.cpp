/*
 * Builds each plug-in's sound cases from its unique ID, renders a case on a fresh instance through
 * the host wrappers, and reduces renderings to fingerprints stored as text lines. casesFor crosses
 * the factory programs and the setting variants with the four signals. render optionally pins a
 * processing path through a vendor-specific dispatch, feeds the input in a repeating cycle of
 * uneven block sizes and records the meter readings after every block. fingerprintOf condenses a
 * Rendering, and formatFingerprint and parseFingerprints share one line layout: the key, then the
 * labelled groups "peak", "levels", "samples" and "readings".
 */
#include "sound_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "processing_path_request.h"

namespace sound {

namespace {

// Plug-ins are told apart only by these four-character IDs. An unknown ID gets no programs, no
// variants and no readings, so casesFor returns nothing for it.
constexpr VstInt32 kReverb = fourCharId('R', 'E', 'V', 'a');
constexpr VstInt32 kFlanger = fourCharId('M', 'X', 'f', 's');
constexpr VstInt32 kChorus = fourCharId('M', 'X', 'c', 's');
constexpr VstInt32 kDelay = fourCharId('M', 'x', 'D', 's');
constexpr VstInt32 kCompressor = fourCharId('C', 'P', 'M', 's');

// Uneven blocks, so that every loop meets remainders, single frames and blocks
// longer than the usual.
constexpr int kBlockSizes[] = {512, 1, 37, 256, 1024, 7, 300, 64, 2048, 3, 500};

// A named group of parameter index and value pairs, applied in order on top of program 0.
struct Variant {
    const char* name;
    std::vector<Setting> settings;
};

int programCount(VstInt32 id) {
    switch (id) {
        case kReverb: return 16;
        case kFlanger:
        case kChorus: return 8;
        case kDelay:
        case kCompressor: return 10;
        default: return 0;
    }
}

// Settings beyond the factory programs, on top of program 0.
std::vector<Variant> variantsFor(VstInt32 id) {
    switch (id) {
        case kReverb:
            return {{"mono", {{11, 1.0f}}},
                    {"shelves", {{9, 0.25f}, {6, 0.8f}}},
                    {"low-shelf", {{9, 0.8f}}},
                    {"balance-left", {{10, 0.1f}, {4, 0.3f}}},
                    {"balance-right", {{10, 0.95f}}},
                    {"dry", {{5, 0.0f}}},
                    {"wet", {{5, 1.0f}, {1, 1.0f}}},
                    {"small", {{2, 0.0f}, {3, 1.0f}}}};
        case kFlanger:
            return {{"deepest", {{0, 0.3f}, {1, 1.0f}, {2, 1.0f}}},
                    {"fast", {{0, 1.0f}, {1, 1.0f}, {2, 0.95f}, {5, 0.3f}}},
                    {"mono", {{6, 1.0f}, {5, 0.5f}}},
                    {"still", {{0, 0.0f}, {1, 0.0f}}},
                    {"wet-loud", {{3, 1.0f}, {4, 1.0f}}},
                    {"quiet", {{4, 0.2f}, {3, 0.0f}}}};
        case kChorus:
            return {{"pan-fast", {{2, 1.0f}, {5, 1.0f}}},
                    {"deepest", {{0, 1.0f}, {1, 1.0f}}},
                    {"mono", {{6, 1.0f}, {2, 0.3f}, {5, 0.4f}}},
                    {"still", {{0, 0.0f}, {1, 0.0f}}},
                    {"dry-quiet", {{3, 0.0f}, {4, 0.2f}}},
                    {"wet-loud", {{3, 1.0f}, {4, 1.0f}, {2, 0.05f}}}};
        case kDelay:
            return {{"filters", {{6, 1.0f}, {7, 1.0f}, {8, 0.2f}, {9, 0.9f}}},
                    {"filters-extreme", {{6, 1.0f}, {7, 1.0f}, {8, 0.0f}, {9, 1.0f}, {2, 0.9f}}},
                    {"shortest", {{0, 0.0f}, {1, 0.0f}}},
                    {"odd", {{0, 0.5000115f}, {1, 0.25f}}},
                    {"short-odd", {{0, 0.0002f}, {1, 0.0003f}, {2, 0.9f}, {3, 0.9f}}},
                    {"tiny", {{0, 0.00002f}, {1, 0.00001f}, {2, 0.5f}, {3, 0.5f}}},
                    {"cross", {{10, 1.0f}, {11, 0.5f}, {12, 0.8f}}},
                    {"mono", {{13, 1.0f}, {2, 0.9f}, {3, 0.9f}}},
                    {"full", {{0, 1.0f}, {1, 1.0f}}}};
        case kCompressor:
            return {{"fast", {{0, 0.0f}, {1, 0.0f}}},
                    {"slow", {{0, 1.0f}, {1, 1.0f}}},
                    {"hard", {{2, 0.0f}, {3, 0.0f}}},
                    {"never", {{2, 1.0f}}},
                    {"unity", {{3, 1.0f}}},
                    {"loud", {{5, 1.0f}}},
                    {"mono", {{6, 1.0f}}},
                    {"quiet", {{5, 0.1f}, {2, 0.5f}, {4, 0.2f}}}};
        default: return {};
    }
}

const char* signalName(Signal s) {
    switch (s) {
        case Signal::Noise: return "noise";
        case Signal::Impulse: return "impulse";
        case Signal::Tone: return "tone";
        case Signal::NoiseAdded: return "noise-added";
    }
    return "";
}

struct Input {
    std::vector<float> left, right;
};

// Noise and NoiseAdded share the same noise input. The impulse puts 1.0 on left frame 0 and 0.7 on
// right frame 100, and the tone puts 440 Hz on the left and 660 Hz on the right, both at amplitude
// 0.5.
Input makeInput(Signal s) {
    Input in{std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f)};
    if (s == Signal::Impulse) {
        in.left[0] = 1.0f;
        in.right[100] = 0.7f;
    } else if (s == Signal::Tone) {
        for (int i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            in.left[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
            in.right[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 660.0 * t));
        }
    } else {
        // Xorshift steps from a fixed seed make every call return the same sequence. Dividing the
        // state by 2^32 maps it to [0, 1), and subtracting 0.5 centres it.
        std::uint32_t state = 0x9E3779B9u;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<float>(static_cast<double>(state) / 4294967296.0 - 0.5);
        };
        // Draws alternate between left and right, frame by frame.
        for (int i = 0; i < kFrames; ++i) {
            in.left[static_cast<std::size_t>(i)] = next();
            in.right[static_cast<std::size_t>(i)] = next();
        }
    }
    return in;
}

// What an accumulating call finds in the outputs before it adds.
float addedOnto(int frame, int channel) {
    return 0.25f * static_cast<float>(std::sin(0.0628 * frame + channel));
}

// A select of -1 only queries which paths exist. Any answer other than 1 from dispatch clears
// available, so callers see no paths.
ProcessingPathRequest askPath(const PluginInstance& p, int select) {
    ProcessingPathRequest request;
    request.select = select;
    if (p.dispatch(effVendorSpecific, kProcessingPathRequest, 0, &request) != 1) request.available = 0;
    return request;
}

}  // namespace

// Largest absolute sample over both channels, or 0 when both are empty. A NaN sample is passed
// over, because std::max keeps p when the comparison is false.
float Rendering::peak() const {
    float p = 0.0f;
    for (float v : left) p = std::max(p, std::fabs(v));
    for (float v : right) p = std::max(p, std::fabs(v));
    return p;
}

// Program cases come first, then the variant cases, each taking all four signals. The reverb, for
// example, gets 16*4 + 8*4 = 96 cases, with keys like "p3/tone" or "mono/noise-added".
std::vector<SoundCase> casesFor(VstInt32 id) {
    std::vector<SoundCase> cases;
    const Signal signals[] = {Signal::Noise, Signal::Impulse, Signal::Tone, Signal::NoiseAdded};
    for (int p = 0; p < programCount(id); ++p)
        for (Signal s : signals) cases.push_back({"p" + std::to_string(p) + "/" + signalName(s), p, {}, s});
    for (const Variant& v : variantsFor(id))
        for (Signal s : signals) cases.push_back({std::string(v.name) + "/" + signalName(s), 0, v.settings, s});
    return cases;
}

std::vector<int> readingIndices(VstInt32 id) {
    switch (id) {
        case kReverb: return {7, 8};
        case kFlanger:
        case kChorus: return {20, 21, 22, 23, 24};
        case kDelay: return {20, 21};
        case kCompressor: return {10, 11, 12, 13, 14, 15, 16, 17};
        default: return {};
    }
}

// Makes a throwaway instance just to ask the question, and throws when the instance cannot be
// created.
std::uint32_t availablePaths(const PluginLibrary& library) {
    std::string error;
    auto p = PluginInstance::create(library, error);
    if (!p) throw std::runtime_error(error);
    return askPath(*p, -1).available;
}

Rendering render(const PluginLibrary& library, const SoundCase& c, int path) {
    std::string error;
    auto p = PluginInstance::create(library, error);
    if (!p) throw std::runtime_error(error);
    // The path is requested and confirmed before start. The call throws unless the path's bit is
    // offered and the plug-in reports that path as current.
    if (path >= 0) {
        const ProcessingPathRequest answer = askPath(*p, path);
        if (!(answer.available & (1u << path)) || answer.current != path)
            throw std::runtime_error(library.path() + " does not run path " + std::to_string(path));
    }
    // Program and settings are applied in that order after start, so a variant's values override
    // the program's.
    p->start(static_cast<float>(kRate), 512);
    p->setProgram(c.program);
    for (const Setting& s : c.settings) p->setParameter(s.index, s.value);

    const Input in = makeInput(c.signal);
    const bool adding = c.signal == Signal::NoiseAdded;
    const std::vector<int> readings = readingIndices(p->uniqueId());
    Rendering r{std::vector<float>(kFrames, 0.0f), std::vector<float>(kFrames, 0.0f), {}};
    std::size_t k = 0;
    for (int start = 0; start < kFrames; ++k) {
        // Block sizes cycle and the last block is clipped to the frames left. Six full cycles end
        // at 28512, and one more pass up to the 3-frame block reaches 32764, so the next size,
        // 500, is cut to 4.
        const int n = std::min(kBlockSizes[k % std::size(kBlockSizes)], kFrames - start);
        const auto s = static_cast<std::size_t>(start);
        // The processing calls take non-const float pointers, hence the cast. Each pointer is
        // offset to the current block's first frame.
        float* ins[2] = {const_cast<float*>(in.left.data()) + s, const_cast<float*>(in.right.data()) + s};
        float* outs[2] = {r.left.data() + s, r.right.data() + s};
        // The block's outputs are filled with addedOnto right before the accumulating call, so the
        // rendering holds the prefill plus whatever the plug-in adds.
        if (adding) {
            for (int i = 0; i < n; ++i) {
                r.left[s + static_cast<std::size_t>(i)] = addedOnto(start + i, 0);
                r.right[s + static_cast<std::size_t>(i)] = addedOnto(start + i, 1);
            }
            p->processAccumulating(ins, outs, n);
        } else {
            p->processReplacing(ins, outs, n);
        }
        // The readings grow by one group per block, in readingIndices order; fingerprintOf later
        // keeps only the last group.
        for (int index : readings) r.readings.push_back(p->getParameter(index));
        start += n;
    }
    p->stop();
    return r;
}

std::vector<int> samplePositions() {
    // Dense at the start, where impulse responses and short delays show, then spread out.
    std::vector<int> positions;
    // Spacing grows with k squared plus 5k: k = 0 gives frame 0, k = 1 gives 128 + 5 = 133, and k
    // = 15 gives 28800 + 75 = 28875, still below kFrames.
    for (int k = 0; k < 16; ++k) positions.push_back(static_cast<int>(kFrames * (k / 16.0) * (k / 16.0)) + 5 * k);
    return positions;
}

// Gives 8 quarter-RMS levels and 32 samples over the two channels, plus the last readingCount
// readings, which are those taken after the final block. The readings stay empty when the
// rendering has fewer values than readingCount.
Fingerprint fingerprintOf(const std::string& key, const Rendering& r, std::size_t readingCount) {
    Fingerprint f;
    f.key = key;
    f.peak = r.peak();
    for (const auto* channel : {&r.left, &r.right}) {
        constexpr int kQuarter = kFrames / 4;
        for (int q = 0; q < 4; ++q) {
            double sum = 0.0;
            for (int i = q * kQuarter; i < (q + 1) * kQuarter; ++i) {
                const double v = (*channel)[static_cast<std::size_t>(i)];
                sum += v * v;
            }
            f.levels.push_back(static_cast<float>(std::sqrt(sum / kQuarter)));
        }
    }
    for (const auto* channel : {&r.left, &r.right})
        for (int pos : samplePositions()) f.samples.push_back((*channel)[static_cast<std::size_t>(pos)]);
    if (r.readings.size() >= readingCount)
        f.readings.assign(r.readings.end() - static_cast<std::ptrdiff_t>(readingCount), r.readings.end());
    return f;
}

std::string formatFingerprint(const Fingerprint& f) {
    std::string line = f.key;
    auto add = [&line](const char* label, const std::vector<float>& values) {
        line += std::string(" ") + label;
        for (float v : values) {
            char text[32];
            // Writes seven significant digits per value; the comparison tolerances allow for the
            // rounding.
            std::snprintf(text, sizeof text, " %.7g", static_cast<double>(v));
            line += text;
        }
    };
    add("peak", {f.peak});
    add("levels", f.levels);
    add("samples", f.samples);
    add("readings", f.readings);
    return line;
}

// The first word is the key. Each label word redirects the numbers that follow it, and numbers
// before any label are dropped. Only the first peak value is kept, and a line without a peak
// leaves it at 0.
std::vector<Fingerprint> parseFingerprints(const std::string& text) {
    std::vector<Fingerprint> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Fingerprint f;
        words >> f.key;
        std::vector<float>* target = nullptr;
        std::vector<float> peak;
        for (std::string word; words >> word;) {
            if (word == "peak") target = &peak;
            else if (word == "levels") target = &f.levels;
            else if (word == "samples") target = &f.samples;
            else if (word == "readings") target = &f.readings;
            else if (target) target->push_back(std::strtof(word.c_str(), nullptr));  // subnormals too
        }
        if (!peak.empty()) f.peak = peak.front();
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace sound
