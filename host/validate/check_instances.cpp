// instances: several effects in one process, of this plug-in and of the others
// being validated, must not hear each other; creating and closing must not
// leak; the library must load again after being unloaded.

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "alloc_hook.h"
#include "validate.h"
#include "validate_support.h"

namespace {

// Every voice and every cycle processes blocks of exactly this many frames.
constexpr int kBlock = 512;

// One instance with its own input and the output it produced so far.
struct Voice {
    // The settings function is called once with block -1 right after start, before any audio.
    // After that it is called at each step with that step's block index.
    Voice(const Subject& subject, std::uint32_t seed, std::function<void(const PluginInstance&, int block)> settings)
        : instance(subject), buffers(instance.inputs(), instance.outputs(), kBlock), source(seed),
          adjust(std::move(settings)) {
        instance.start(44100.0f, kBlock);
        if (adjust) adjust(instance.plugin(), -1);
    }

    // Outputs are zeroed before each call so that, in the adding mode, the plug-in adds onto
    // silence. Each step appends its block channel after channel, so output grows by outputs × 512
    // samples per step.
    void step(int block) {
        if (adjust) adjust(instance.plugin(), block);
        source.fill(Signal::Noise, buffers.in(), buffers.inputs(), kBlock);
        buffers.fillOutputs(0.0f);
        processOnce(instance, buffers, kBlock, preferredMode(instance));
        for (int c = 0; c < buffers.outputs(); ++c) output.insert(output.end(), buffers.out(c), buffers.out(c) + kBlock);
    }

    Instance instance;
    Buffers buffers;
    SignalSource source;
    std::function<void(const PluginInstance&, int block)> adjust;
    // Every output of every step, in block order. It is compared sample for sample against another
    // run.
    std::vector<float> output;
};

// The first setting: whatever the plug-in starts with.
void firstSettings(const PluginInstance&, int) {}

// The second: another program, parameters moved, and a change half way.
void secondSettings(const PluginInstance& plugin, int block) {
    // At block -1: program 1 when there are at least two, and parameters 0, 2, 4… at 0.8. At block
    // 20: parameters 1, 3, 5… at 0.3, as a change part-way through the run.
    if (block == -1) {
        if (plugin.numPrograms() >= 2) plugin.setProgram(1);
        for (int k = 0; k < plugin.numParams(); k += 2) plugin.setParameter(k, 0.8f);
    } else if (block == 20) {
        for (int k = 1; k < plugin.numParams(); k += 2) plugin.setParameter(k, 0.3f);
    }
}

// Every parameter is set to 1 before the first block and then left alone.
void extremeSettings(const PluginInstance& plugin, int block) {
    if (block == -1)
        for (int k = 0; k < plugin.numParams(); ++k) plugin.setParameter(k, 1.0f);
}

// The reference: one voice processing on its own for the given number of blocks.
std::vector<float> alone(const Subject& subject, std::uint32_t seed,
                         const std::function<void(const PluginInstance&, int)>& settings, int blocks) {
    Voice voice(subject, seed, settings);
    for (int b = 0; b < blocks; ++b) voice.step(b);
    return voice.output;
}

// Compares bit patterns with memcmp, so two identical NaNs match while 0.0 and -0.0 differ. An
// empty string means the outputs are equal.
std::string firstMismatch(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return "different lengths";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return "sample " + std::to_string(i) + ": " + number(static_cast<double>(a[i])) + " against " +
                   number(static_cast<double>(b[i]));
    return {};
}

Verdict sideBySide(const GroupContext& ctx) {
    const Subject subject(ctx.path);
    // Whole blocks only. If framesFor gives 44100 frames for one second, that makes 86 blocks and
    // the remainder is dropped.
    const int blocks = static_cast<int>(framesFor(ctx.options.seconds(1.0, 0.5), 44100.0) / kBlock);
    // Output that does not repeat from run to run cannot be compared with its own reference, so
    // the check is skipped.
    if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
    const std::vector<float> first = alone(subject, 1, firstSettings, blocks);
    const std::vector<float> second = alone(subject, 2, secondSettings, blocks);

    // Other plug-ins that fail to load are left out without a verdict here.
    std::vector<std::unique_ptr<Subject>> others;
    for (const std::string& path : ctx.allPaths) {
        if (path == ctx.path) continue;
        try {
            others.push_back(std::make_unique<Subject>(path));
        } catch (const std::exception&) {
            // Reported by that plug-in's own validation.
        }
    }
    // Voice order: this plug-in with the first settings; each other plug-in at its extremes; this
    // plug-in with the second settings; another of it at its extremes; each other plug-in with the
    // second settings. Seeds 1 and 2 match the references, and the rest count up from 3.
    std::vector<std::unique_ptr<Voice>> voices;
    voices.push_back(std::make_unique<Voice>(subject, 1, firstSettings));
    std::uint32_t seed = 3;
    for (const auto& other : others) voices.push_back(std::make_unique<Voice>(*other, seed++, extremeSettings));
    voices.push_back(std::make_unique<Voice>(subject, 2, secondSettings));
    voices.push_back(std::make_unique<Voice>(subject, seed++, extremeSettings));
    for (const auto& other : others) voices.push_back(std::make_unique<Voice>(*other, seed++, secondSettings));
    const Voice& a = *voices.front();
    // The second-settings voice comes after the first voice and one voice per other plug-in, so
    // with two others it is voices[3].
    const Voice& b = *voices[1 + others.size()];
    // Every voice processes block b before any of them moves to b + 1, so their processing
    // interleaves on one thread.
    for (int block = 0; block < blocks; ++block)
        for (auto& voice : voices) voice->step(block);

    const std::string company = std::to_string(voices.size() - 1) + " other instances (" +
                                std::to_string(others.size()) + " of other plug-ins)";
    std::string mismatch = firstMismatch(a.output, first);
    if (!mismatch.empty()) return Verdict::fail("the first instance's output changed beside " + company + ": " + mismatch);
    mismatch = firstMismatch(b.output, second);
    if (!mismatch.empty())
        return Verdict::fail("the second instance's output changed beside " + company + ": " + mismatch);
    return Verdict::pass();
}

// Heap in use is sampled at the start of cycle 5, before that cycle's instance exists, so
// allocations made during the first five cycles are not counted.
Verdict createCloseCycles(const GroupContext& ctx) {
    const Subject subject(ctx.path);
    constexpr int kCycles = 100;
    constexpr int kWarmUp = 5;
    std::size_t warm = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == kWarmUp) warm = allocwatch::heapInUse();
        Instance instance(subject);
        // Odd cycles run at 96000 Hz and even ones at 44100 Hz.
        instance.start(cycle % 2 ? 96000.0f : 44100.0f, kBlock);
        Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
        SignalSource source(static_cast<std::uint32_t>(cycle + 1));
        const std::string bad = feed(instance, buffers, source, Signal::Noise, kBlock, kBlock, preferredMode(instance),
                                     true, "cycle " + std::to_string(cycle));
        if (!bad.empty()) return Verdict::fail(bad);
    }
    if (!allocwatch::heapMeasurable()) return Verdict::pass();  // the sanitizer watches for leaks itself
    const std::size_t end = allocwatch::heapInUse();
    // Growth is spread over the 95 cycles after warm-up. A rise of 24320 bytes gives 256 per
    // cycle, which passes; 24415 gives 257, which fails.
    const double perCycle = (static_cast<double>(end) - static_cast<double>(warm)) / (kCycles - kWarmUp);
    if (perCycle > 256.0)
        return Verdict::fail("heap in use grows by about " + std::to_string(static_cast<long>(perCycle)) +
                             " bytes per instance created and closed");
    return Verdict::pass();
}

Verdict reload(const GroupContext& ctx) {
    std::vector<float> firstOutput;
    const int cycles = ctx.options.count(10, 4);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // A fresh Subject is built from the path each cycle and destroyed at the end of the
        // iteration, before the next one is made.
        const Subject subject(ctx.path);
        if (cycle == 0)
            if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
        // Four blocks with seed 1 and the starting settings. Cycle 0's output is the reference for
        // every later cycle.
        std::vector<float> output = alone(subject, 1, firstSettings, 4);
        if (cycle == 0) {
            firstOutput = std::move(output);
            continue;
        }
        const std::string mismatch = firstMismatch(output, firstOutput);
        if (!mismatch.empty())
            return Verdict::fail("after unloading and loading the library again, a new instance sounds different (" +
                                 mismatch + ")");
    }
    return Verdict::pass();
}

}  // namespace

void instanceChecks(GroupContext& ctx) {
    Report& report = ctx.report;
    report.check("instances: side by side with independent outputs", [&] { return sideBySide(ctx); });
    report.check("instances: 100 create/close cycles", [&] { return createCloseCycles(ctx); });
    report.check("instances: library reload", [&] { return reload(ctx); });
}
