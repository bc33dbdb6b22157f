// automation: settings that change under running audio. bad-audio: samples
// no signal has, after which the effect must recover.
#include <cmath>

#include "validate.h"
#include "validate_support.h"

namespace {

// The rate each check starts at, also used to turn seconds into frames.
constexpr double kRate = 44100.0;

// A value a host's automation may send: often an end of the range.
float automationValue(SignalSource& random) {
    // The draw r runs from 0 to 9. Values 0 and 1 give 0 (20%), values 2 and 3 give 1 (20%), and
    // only the remaining 60% take a second draw for the scaled uniform.
    const std::uint32_t r = random.next() % 10;
    if (r < 2) return 0.0f;
    if (r < 4) return 1.0f;
    return 0.5f + 0.5f * random.uniform();
}

Verdict parameterAutomation(const Subject& subject, const ValidateOptions& options) {
    Instance instance(subject);
    instance.start(static_cast<float>(kRate), 512);
    const PluginInstance& plugin = instance.plugin();
    if (plugin.numParams() == 0) return Verdict::skip("no parameters");
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source, random(77);
    const std::int64_t total = framesFor(options.seconds(10.0, 2.0), kRate);
    // Holds the latest change, so that a failure names what was set just before the bad block.
    std::string last = "no change yet";
    // Each step sets one parameter and then feeds exactly one 32-frame block.
    for (std::int64_t done = 0; done < total; done += 32) {
        const int k = static_cast<int>(random.next() % static_cast<std::uint32_t>(plugin.numParams()));
        const float v = automationValue(random);
        plugin.setParameter(k, v);
        last = "parameter " + std::to_string(k) + " set to " + number(static_cast<double>(v));
        // Mostly noise, with a quarter second of silence every second.
        const Signal signal = (done % 44100) < 33075 ? Signal::Noise : Signal::Silence;
        // The signal is chosen by the block's first frame, so a block can straddle the switch: at
        // done = 33056 it is still noise through frame 33087. A non-empty result from feed is the
        // failure text, and the first one ends the check.
        const std::string bad = feed(instance, buffers, source, signal, 32, 32, preferredMode(instance), true,
                                     "after " + last + ", block at frame " + std::to_string(done));
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

Verdict programAutomation(const Subject& subject, const ValidateOptions& options) {
    Instance instance(subject);
    instance.start(static_cast<float>(kRate), 256);
    const PluginInstance& plugin = instance.plugin();
    const int n = plugin.numPrograms();
    // Zero or a negative count skips.
    if (n <= 0) return Verdict::skip("no programs");
    Buffers buffers(instance.inputs(), instance.outputs(), 256);
    SignalSource source, random(99);
    const std::int64_t total = framesFor(options.seconds(5.0, 1.0), kRate);
    for (std::int64_t done = 0; done < total; done += 256) {
        const std::uint32_t r = random.next();
        // One request in ten is out of range, which must change nothing.
        const VstIntPtr program = r % 10 == 0 ? n + static_cast<VstIntPtr>(r % 3) : static_cast<VstIntPtr>(r % static_cast<std::uint32_t>(n));
        // The raw index goes straight through dispatch, so the out-of-range values reach the
        // plug-in unchanged.
        plugin.dispatch(effSetProgram, 0, program);
        std::string what = "after effSetProgram " + std::to_string(program);
        // About half the steps also set a parameter. The extra draws shift every later random
        // choice.
        if (plugin.numParams() > 0 && random.next() % 2) {
            const int k = static_cast<int>(random.next() % static_cast<std::uint32_t>(plugin.numParams()));
            const float v = automationValue(random);
            plugin.setParameter(k, v);
            what += " and parameter " + std::to_string(k) + " set to " + number(static_cast<double>(v));
        }
        const std::string bad = feed(instance, buffers, source, Signal::Noise, 256, 256, preferredMode(instance), true,
                                     what + ", block at frame " + std::to_string(done));
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

Verdict rateChanges(const Subject& subject, const ValidateOptions& options) {
    // There are 10 rates and 6 block sizes, indexed by i modulo each. A rate-and-block pair
    // repeats only after 30 changes, so the default 30 changes meet each pair once.
    constexpr int kRates[] = {44100, 192000, 22050, 96000, 48000, 8000, 176400, 88200, 384000, 11025};
    constexpr int kBlocks[] = {512, 64, 4096, 1, 1024, 333};
    Instance instance(subject);
    instance.start(static_cast<float>(kRate), 512);
    // 4096 is the largest entry of kBlocks.
    Buffers buffers(instance.inputs(), instance.outputs(), 4096);
    SignalSource source;
    const int changes = options.count(30, 10);
    for (int i = 0; i < changes; ++i) {
        const int rate = kRates[i % std::size(kRates)];
        const int block = kBlocks[i % std::size(kBlocks)];
        // Odd steps use the combined opcode, and even steps use the two separate setters.
        const bool combined = i % 2 == 1;
        // Each change is bracketed by suspend and resume, and the validator's timing is updated
        // before the plug-in is told.
        instance.suspend();
        setValidatorTiming(static_cast<float>(rate), block);
        if (combined) {
            instance->dispatch(effSetBlockSizeAndSampleRate, 0, block, nullptr, static_cast<float>(rate));
        } else {
            instance->setSampleRate(static_cast<float>(rate));
            instance->setBlockSize(block);
        }
        instance.resume();
        const std::string what = std::string(combined ? "effSetBlockSizeAndSampleRate" : "effSetSampleRate") + " " +
                                 std::to_string(rate) + " Hz, block " + std::to_string(block);
        // Feeds 0.05 s at the new rate in blocks of the new size, for example 400 frames at 8000
        // Hz in single-frame blocks when block is 1.
        const std::string bad = feed(instance, buffers, source, Signal::Noise, framesFor(0.05, rate), block,
                                     preferredMode(instance), true, "after " + what);
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

// Noise, one block of `bad`, then noise again: the last part must be finite.
std::string recovery(const Subject& subject, const ValidateOptions& options, Signal bad, const std::string& what) {
    Instance instance(subject);
    instance.start(static_cast<float>(kRate), 512);
    const Mode mode = preferredMode(instance);
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source;
    // Each call gets a fresh instance, so one bad signal cannot carry over into the next.
    run(instance, buffers, source, Signal::Noise, framesFor(0.5, kRate), 512, mode);
    // Exactly one 512-frame block of the bad signal.
    run(instance, buffers, source, bad, 512, 512, mode);
    const double settle = options.seconds(3.0, 1.5), window = options.seconds(1.0, 0.5);
    // The settle period is processed without checking the output; only the window after it goes
    // through feed.
    run(instance, buffers, source, Signal::Noise, framesFor(settle, kRate), 512, mode);
    return feed(instance, buffers, source, Signal::Noise, framesFor(window, kRate), 512, mode, false,
                "in the " + number(window) + " s that start " + number(settle) + " s after " + what);
}

Verdict nonFiniteInput(const Subject& subject, const ValidateOptions& options) {
    // Each bad signal runs its own recovery on a new instance, and the first failure ends the
    // check.
    for (auto [signal, what] : {std::pair{Signal::NotANumber, "a block of NaN"},
                                std::pair{Signal::Infinite, "a block of infinite samples"},
                                std::pair{Signal::BadMix, "a block of noise sprinkled with NaN and infinities"}}) {
        const std::string bad = recovery(subject, options, signal, what);
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

}  // namespace

void automationChecks(GroupContext& ctx) {
    // All three automation checks share this Subject, and each makes its own instance.
    Subject subject(ctx.path);
    Report& report = ctx.report;
    report.check("automation: random parameter changes every 32 frames",
                 [&] { return parameterAutomation(subject, ctx.options); });
    report.check("automation: program changes while processing",
                 [&] { return programAutomation(subject, ctx.options); });
    report.check("automation: sample-rate and block-size changes", [&] { return rateChanges(subject, ctx.options); });
}

void badAudioChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Report& report = ctx.report;
    report.check("bad audio: NaN and infinite input, then normal input",
                 [&] { return nonFiniteInput(subject, ctx.options); });
    report.check("bad audio: huge input (1e30), then normal input",
                 [&] { return Verdict::failIf(recovery(subject, ctx.options, Signal::Huge, "a block of +-1e30")); });
}
