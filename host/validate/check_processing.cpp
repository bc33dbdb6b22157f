// processing: the rate x block-size matrix, long tails, oversized blocks,
// replacing against adding, in place against separate buffers, and calls with
// no frames at all.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <tuple>

#include "validate.h"
#include "validate_support.h"

namespace {

// Every rate is tested against every block size. The quick lists below are subsets used when
// options.quick is set.
constexpr int kFullRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kQuickRates[] = {22050, 48000, 192000};
// Includes 1 and 7, odd sizes that do not divide the larger blocks.
constexpr int kFullBlocks[] = {1, 7, 32, 64, 512, 1024, 4096, 8192};
constexpr int kQuickBlocks[] = {1, 7, 512, 8192};
// Buffer capacity for the matrix and oversized runs. It holds the largest matrix block, 8192, and
// the 16384-frame call in oversizedBlocks.
constexpr int kMaxBlock = 16384;
// Upper bound on programs played in longTails. options.count chooses between this and 3.
constexpr int kMaxTailPrograms = 16;

// {1, 7, 512} gives "1, 7, 512". The first number gets no separator because text is still empty at
// that point.
std::string blockList(std::span<const int> blocks) {
    std::string text;
    for (int b : blocks) text += (text.empty() ? "" : ", ") + std::to_string(b);
    return text;
}

// Uses one instance per rate, reconfigured for each block size. It then plays noise, silence and
// full-scale input in that order without resetting, so the silence tests decay after the noise.
Verdict rateMatrix(const Subject& subject, const ValidateOptions& options, int rate, std::span<const int> blocks) {
    Instance instance(subject);
    const Mode mode = preferredMode(instance);
    Buffers buffers(instance.inputs(), instance.outputs(), kMaxBlock);
    SignalSource source(static_cast<std::uint32_t>(rate));
    for (int block : blocks) {
        instance.reconfigure(static_cast<float>(rate), block);
        // Converts the full or quick duration to frames at this rate, but never fewer than two
        // blocks. Quick noise of 0.05 s at 22050 Hz is about 1102 frames, which is below 2 × 8192,
        // so 16384 frames are fed.
        const auto frames = [&](double full, double quick) {
            return std::max<std::int64_t>(framesFor(options.seconds(full, quick), rate), 2 * block);
        };
        const std::string at = "block " + std::to_string(block) + ", ";
        for (auto [signal, full, quick, what] : {std::tuple{Signal::Noise, 0.2, 0.05, "noise"},
                                                 std::tuple{Signal::Silence, 0.3, 0.1, "silence after noise"},
                                                 std::tuple{Signal::FullScale, 0.2, 0.05, "full-scale input"}}) {
            const std::string bad =
                feed(instance, buffers, source, signal, frames(full, quick), block, mode, true, at + what);
            // The first failing block and signal ends the check for this rate.
            if (!bad.empty()) return Verdict::fail(bad);
        }
    }
    return Verdict::pass();
}

// Each program, and every parameter at 0 and at 1: noise, then a long silence.
Verdict longTails(const Subject& subject, const ValidateOptions& options) {
    Instance instance(subject);
    instance.start(44100.0f, 512);
    const PluginInstance& plugin = instance.plugin();
    const Mode mode = preferredMode(instance);
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source;
    // Never more than the cap. The loop guard below clamps a zero or negative program count, so
    // only the two parameter settings then run.
    const int programs = std::min(plugin.numPrograms(), options.count(kMaxTailPrograms, 3));
    // Half a second of noise at 44100 Hz, then 8 s of silence, or 2 s when quick.
    const std::int64_t noise = framesFor(0.5, 44100.0), silence = framesFor(options.seconds(8.0, 2.0), 44100.0);
    // Settings -2 and -1 put every parameter at 0 and at 1. The settings from 0 up select
    // programs. With 3 programs there are five runs: -2, -1, 0, 1, 2. All run on one instance,
    // each following the previous tail.
    for (int setting = -2; setting < std::max(programs, 0); ++setting) {
        std::string what;
        if (setting < 0) {
            const float v = setting == -2 ? 0.0f : 1.0f;
            for (int k = 0; k < plugin.numParams(); ++k) plugin.setParameter(k, v);
            what = std::string("every parameter at ") + (setting == -2 ? "0" : "1");
        } else {
            plugin.setProgram(setting);
            what = "program " + std::to_string(setting) + " '" + plugin.programName() + "'";
        }
        std::string bad = feed(instance, buffers, source, Signal::Noise, noise, 512, mode, true, what + ", noise");
        // The silence runs only if the noise passed, so the message names the first failing stage.
        if (bad.empty())
            bad = feed(instance, buffers, source, Signal::Silence, silence, 512, mode, true,
                       what + ", silence after noise");
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

// Each rate gets a fresh instance that announces 64-frame blocks, then receives larger and odd
// sizes. Each size is a single call, because the total and the block size passed to feed are both
// equal to frames.
Verdict oversizedBlocks(const Subject& subject, const ValidateOptions& options) {
    const std::vector<int> rates = options.quick ? std::vector<int>{44100} : std::vector<int>{44100, 192000};
    for (int rate : rates) {
        Instance instance(subject);
        instance.start(static_cast<float>(rate), 64);
        // kMaxBlock capacity is needed because the largest call is 16384 frames.
        Buffers buffers(instance.inputs(), instance.outputs(), kMaxBlock);
        SignalSource source;
        for (int frames : {65, 128, 1000, 8192, 16384, 3, 4097}) {
            const std::string what = std::to_string(frames) + " frames after announcing 64 at " +
                                     std::to_string(rate) + " Hz";
            const std::string bad = feed(instance, buffers, source, Signal::Noise, frames, frames,
                                         preferredMode(instance), true, what);
            if (!bad.empty()) return Verdict::fail(bad);
        }
    }
    return Verdict::pass();
}

// How one reference run treats the plug-in; every run gets the same input,
// the same sequence of block sizes and the same parameter change.
struct RunSetup {
    // Selects the entry processOnce calls.
    Mode mode = Mode::Replacing;
    // When set, the buffers are made in place before the run, and the output prefill is skipped.
    bool inPlace = false;
    float prefill = 0.0f;      // what the output holds before each call
    bool signalUnder = false;  // the output holds underSignal() instead
    bool emptyCalls = false;   // calls with 0 and negative frame counts before each call
};

// Depends only on the channel and the absolute frame of the run, so difference() can recompute it
// frame by frame. Its amplitude is 0.25, and channel 0 at frame 0 gives 0.
float underSignal(int channel, std::int64_t frame) {
    return 0.25f * static_cast<float>(std::sin(0.01 * static_cast<double>(frame) + channel));
}

struct RunResult {
    std::vector<std::vector<float>> outputs;  // per channel, every frame of the run
    // Set only on the empty-call path. When non-empty, the outputs stop where the run was cut
    // short.
    std::string problem;
};

// One fresh instance through the whole run; instances never run side by side
// here, so state shared between instances cannot blur these comparisons.
RunResult referenceRun(const Subject& subject, const ValidateOptions& options, const RunSetup& setup) {
    // The sizes total 1017 frames per cycle. Their maximum, 512, equals the buffer capacity. Every
    // run cycles through them identically.
    constexpr int kSizes[] = {1, 64, 512, 100, 7, 333};
    // Written to every output before each empty call. Any frame that no longer holds it shows that
    // the plug-in wrote output with no frames to process.
    constexpr float kSentinel = 0.123f;
    constexpr VstInt32 kEmpty[] = {0, -1, -512, std::numeric_limits<VstInt32>::min()};
    Instance instance(subject);
    instance.start(44100.0f, 512);
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    if (setup.inPlace) buffers.makeInPlace();
    SignalSource source;
    RunResult result;
    result.outputs.resize(static_cast<std::size_t>(instance.outputs()));
    // The last block is not trimmed, so a run can end a little past total. It ends at the same
    // frame in every run, so the runs compare frame for frame.
    const std::int64_t total = framesFor(options.seconds(0.5, 0.2), 44100.0);
    std::int64_t done = 0;
    for (int call = 0; done < total; ++call) {
        const int n = kSizes[call % std::size(kSizes)];
        // At call 40, parameter 0 flips to one minus its value. Every run does this at the same
        // frame, so the comparisons also cover a change during playback.
        if (call == 40 && instance->numParams() > 0) instance->setParameter(0, 1.0f - instance->getParameter(0));
        if (setup.emptyCalls) {
            // The raw AEffect lets the process pointers be called directly with frame counts that
            // processOnce is not given.
            AEffect* e = instance.record();
            for (VstInt32 frames : kEmpty)
                for (Mode m : {Mode::Replacing, Mode::Adding}) {
                    const AEffectProcessProc proc = m == Mode::Replacing ? e->processReplacing : e->process;
                    // Skips a missing pointer, and skips processReplacing when the plug-in does
                    // not declare it can replace.
                    if (!proc || (m == Mode::Replacing && !instance.canReplace())) continue;
                    buffers.fillOutputs(kSentinel);
                    {
                        const ProcessingThread scope;
                        proc(e, buffers.in(), buffers.out(), frames);
                    }
                    // Checks the whole capacity, not just n frames, since an empty call should
                    // touch nothing.
                    for (int c = 0; c < buffers.outputs(); ++c)
                        for (int i = 0; i < buffers.capacity(); ++i)
                            if (buffers.out(c)[i] != kSentinel) {
                                result.problem = std::string(modeName(m)) + " with " + std::to_string(frames) +
                                                 " frames wrote to output " + std::to_string(c) + " frame " +
                                                 std::to_string(i);
                                return result;
                            }
                }
        }
        source.fill(Signal::Noise, buffers.in(), buffers.inputs(), n);
        // In place, the outputs share the inputs, so a prefill here would overwrite the noise just
        // filled.
        if (!setup.inPlace) {
            for (int c = 0; c < buffers.outputs(); ++c)
                for (int i = 0; i < n; ++i)
                    buffers.out(c)[i] = setup.signalUnder ? underSignal(c, done + i) : setup.prefill;
        }
        processOnce(instance, buffers, n, setup.mode);
        for (int c = 0; c < buffers.outputs(); ++c) {
            auto& channel = result.outputs[static_cast<std::size_t>(c)];
            // Appends this call's n frames. After the loop, each channel holds done frames.
            channel.insert(channel.end(), buffers.out(c), buffers.out(c) + n);
        }
        done += n;
    }
    return result;
}

// The first frame where the runs differ (beyond `tolerance`, relative), after
// taking underSignal() out of b when asked; empty when they agree.
std::string difference(const RunResult& a, const RunResult& b, float tolerance, bool bHasSignalUnder,
                       const std::string& what) {
    // Compares only up to the shorter run and channel count.
    for (std::size_t c = 0; c < a.outputs.size() && c < b.outputs.size(); ++c)
        for (std::size_t i = 0; i < a.outputs[c].size() && i < b.outputs[c].size(); ++i) {
            const float x = a.outputs[c][i];
            // Frame i of the stored output is frame i of the run, matching done + i in
            // referenceRun.
            const float under = bHasSignalUnder ? underSignal(static_cast<int>(c), static_cast<std::int64_t>(i)) : 0.0f;
            const float y = b.outputs[c][i];
            // A tolerance of zero means bitwise equality: the same NaN bits match, and 0.0 differs
            // from -0.0. Otherwise the check is relative: with 1e-6 and y = 0.5, up to 1.5e-6 is
            // allowed.
            const bool equal = tolerance == 0.0f ? std::memcmp(&x, &y, sizeof x) == 0
                                                 : std::fabs(x + under - y) <= tolerance * (1.0f + std::fabs(y));
            if (!equal) {
                std::string text = what + " (output " + std::to_string(c) + " frame " + std::to_string(i) + ": " +
                                   number(static_cast<double>(x)) + " against " + number(static_cast<double>(y));
                if (bHasSignalUnder)
                    text += " over " + number(static_cast<double>(under)) + " already in the buffer";
                return text + ")";
            }
        }
    return {};
}

// The probe instance is destroyed before any run starts.
Verdict replacingAndAdding(const Subject& subject, const ValidateOptions& options) {
    bool canReplace = false, canAdd = false;
    {
        const Instance probe(subject);
        canReplace = probe.canReplace();
        canAdd = probe.canAdd();
    }
    if (!canReplace && !canAdd) return Verdict::skip("the plug-in has no processing entry");
    // Every comparison here assumes that two identical runs give identical output. A non-empty
    // reason from irreproducible therefore skips the check.
    if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
    std::string problem;
    RunResult replaced;
    if (canReplace) {
        // The fields are, in order: mode, inPlace, prefill, signalUnder, emptyCalls. Replacing
        // over a 0.75 prefill must match replacing over zeros bit for bit.
        replaced = referenceRun(subject, options, {Mode::Replacing, false, 0.0f, false, false});
        const RunResult overGarbage = referenceRun(subject, options, {Mode::Replacing, false, 0.75f, false, false});
        problem = difference(replaced, overGarbage, 0.0f, false,
                             "processReplacing output depends on what the output buffer held");
    }
    if (problem.empty() && canAdd) {
        const RunResult added = referenceRun(subject, options, {Mode::Adding, false, 0.0f, false, false});
        const RunResult addedOver = referenceRun(subject, options, {Mode::Adding, false, 0.0f, true, false});
        // Adding over underSignal must equal adding over zeros plus underSignal, within the
        // relative tolerance.
        problem = difference(added, addedOver, 1e-6f, true, "process does not add its output to the buffer");
        if (problem.empty() && canReplace)
            problem = difference(replaced, added, 1e-6f, false, "process and processReplacing give different audio");
    }
    if (!problem.empty()) return Verdict::fail(problem);
    // Reached only when adding passed its own comparison, so this is a warning, not a failure.
    if (!canReplace)
        return Verdict::warn("only the deprecated accumulating process, no processReplacing (process adds correctly)");
    if (!canAdd) return Verdict::skip("the plug-in has no accumulating process (replacing checked)");
    return Verdict::pass();
}

// In place means the outputs share the input buffers, so a plug-in without inputs has nothing to
// share.
Verdict inPlace(const Subject& subject, const ValidateOptions& options) {
    {
        const Instance probe(subject);
        if (!probe.canReplace()) return Verdict::skip("the plug-in cannot replace");
        if (probe.inputs() == 0) return Verdict::skip("the plug-in has no inputs");
    }
    if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
    const RunResult separate = referenceRun(subject, options, {Mode::Replacing, false, 0.0f, false, false});
    const RunResult shared = referenceRun(subject, options, {Mode::Replacing, true, 0.0f, false, false});
    // Compared bit for bit. With zero prefill, both runs start from the same output contents.
    return Verdict::failIf(difference(separate, shared, 0.0f, false, "in-place output differs from separate buffers"));
}

// Uses the same mode both times. The tested run also makes up to eight empty calls before each
// real one: four frame counts for each available entry.
Verdict emptyCalls(const Subject& subject, const ValidateOptions& options) {
    Mode mode = Mode::Replacing;
    {
        const Instance probe(subject);
        if (!probe.canReplace() && !probe.canAdd()) return Verdict::skip("the plug-in has no processing entry");
        mode = preferredMode(probe);
    }
    if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
    const RunResult plain = referenceRun(subject, options, {mode, false, 0.0f, false, false});
    const RunResult tested = referenceRun(subject, options, {mode, false, 0.0f, false, true});
    // Checked before the comparison, because a run that stopped early holds only part of its
    // output.
    if (!tested.problem.empty()) return Verdict::fail(tested.problem);
    return Verdict::failIf(
        difference(plain, tested, 0.0f, false, "calls with 0 or negative frame counts changed the effect's output"));
}

}  // namespace

// A plug-in with neither entry gets one failure record and no other processing checks. Each check
// below builds its own instances from subject.
void processingChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Report& report = ctx.report;
    {
        Instance probe(subject);
        if (!probe.canReplace() && !probe.canAdd()) {
            report.record("processing", Verdict::fail("the plug-in has neither process nor processReplacing"));
            return;
        }
    }
    // Both branches of the conditional must have the same type, so the first is converted to a
    // span explicitly.
    const std::span<const int> rates = ctx.options.quick ? std::span<const int>(kQuickRates) : kFullRates;
    const std::span<const int> blocks = ctx.options.quick ? std::span<const int>(kQuickBlocks) : kFullBlocks;
    // Registers one check per rate, and each label lists the block sizes tried.
    for (int rate : rates)
        report.check("processing: " + std::to_string(rate) + " Hz, blocks " + blockList(blocks),
                     [&] { return rateMatrix(subject, ctx.options, rate, blocks); });
    report.check("processing: long silence after noise, every program and parameter extreme",
                 [&] { return longTails(subject, ctx.options); });
    report.check("processing: blocks larger than announced", [&] { return oversizedBlocks(subject, ctx.options); });
    report.check("processing: replacing and adding", [&] { return replacingAndAdding(subject, ctx.options); });
    report.check("processing: in place equals separate buffers", [&] { return inPlace(subject, ctx.options); });
    report.check("processing: 0 and negative frame counts", [&] { return emptyCalls(subject, ctx.options); });
}
