// extremes: what odd rates and extreme settings expose. Every factory program
// and every parameter at 0, 0.5 and 1, at rates from 8000 Hz up: the output
// stays finite and within a sane level; the state those settings leave at a
// low rate survives a return to 44100 Hz; after a rate change with audio in
// the effect, silence in gives silence out once the tail is over; a smooth
// input comes out without clicks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "signal_measures.h"
#include "validate.h"
#include "validate_support.h"

namespace {

constexpr int kFullRates[] = {8000, 11025, 12000, 16000, 22050, 44100, 96000, 192000};
constexpr int kQuickRates[] = {8000, 11025, 22050};
constexpr int kBlock = 512;
constexpr int kMaxPrograms = 128;
constexpr float kInputPeak = 0.5f;  // Signal::Noise

// Output levels against the input's peak. Beyond kAbsurdGain no effect is
// sane: a feedback loop has run away. Below it a loud output is what the
// settings ask for (a resonant loop near self-oscillation with its output
// gain up goes past +60 dB on purpose) and no fault.
constexpr double kAbsurdGain = 100000.0;  // +100 dB
// The rate at which every program is also tried with each parameter at its
// ends: low enough for limits that only hold at common rates to give way.
constexpr int kCombinationRate = 22050;
constexpr int kStateRates[] = {8000, 11025, 12000};

// Silence after a tail: below -80 dBFS.
constexpr float kSilence = 1e-4f;
// How long to wait for silence when the plug-in does not say how long its
// tail is (effGetTailSize), and the most it may claim.
constexpr double kTailCapSeconds = 10.0;
constexpr double kMaxTailSeconds = 60.0;

// One way to set the plug-in up: a program (with one parameter at `value`
// when `parameter` is set), or every parameter at `value`.
struct Setting {
    int program = -1;
    float value = 0.0f;
    std::string name;
    int parameter = -1;
};

std::vector<Setting> settingsOf(const PluginInstance& plugin) {
    std::vector<Setting> settings;
    if (plugin.numParams() > 0)
        for (float v : {0.0f, 0.5f, 1.0f})
            settings.push_back({-1, v, "every parameter at " + number(static_cast<double>(v))});
    const int programs = std::min(plugin.numPrograms(), kMaxPrograms);
    for (int p = 0; p < programs; ++p)
        settings.push_back({p, 0.0f, "program " + std::to_string(p) + " '" + plugin.programNameIndexed(p) + "'"});
    return settings;
}

// Every program with one parameter at 1 and (unless quick) at 0.
std::vector<Setting> combinationsOf(const PluginInstance& plugin, bool quick) {
    std::vector<Setting> settings;
    const int programs = std::min(plugin.numPrograms(), kMaxPrograms);
    for (int p = 0; p < programs; ++p)
        for (int k = 0; k < plugin.numParams(); ++k)
            for (float v : {1.0f, 0.0f})
                if (!quick || v == 1.0f)
                settings.push_back({p, v,
                                    "program " + std::to_string(p) + " '" + plugin.programNameIndexed(p) + "' with '" +
                                        plugin.paramName(k) + "' at " + number(static_cast<double>(v)),
                                    k});
    return settings;
}

void apply(const PluginInstance& plugin, const Setting& setting) {
    if (setting.program >= 0) {
        plugin.setProgram(setting.program);
        if (setting.parameter >= 0) plugin.setParameter(setting.parameter, setting.value);
        return;
    }
    for (int k = 0; k < plugin.numParams(); ++k) plugin.setParameter(k, setting.value);
}

std::string rateText(int rate) { return std::to_string(rate) + " Hz"; }

// Noise, then silence, through one setting at one rate; the output's peak, or
// why it is not finite.
struct LevelRun {
    std::string problem;
    float peak = 0.0f;
};

LevelRun levelRun(const Subject& subject, const ValidateOptions& options, int rate, const Setting& setting,
                  double noiseSeconds) {
    Instance instance(subject);
    instance.start(static_cast<float>(rate), kBlock);
    apply(instance.plugin(), setting);
    const Mode mode = preferredMode(instance);
    Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
    SignalSource source(static_cast<std::uint32_t>(rate));
    LevelRun result;
    const std::string at = rateText(rate) + ", " + setting.name;
    for (auto [signal, seconds, what] : {std::tuple{Signal::Noise, noiseSeconds, "noise"},
                                         std::tuple{Signal::Silence, options.seconds(0.5, 0.25), "silence after noise"}}) {
        const std::int64_t frames = framesFor(seconds, rate);
        for (std::int64_t done = 0; done < frames && result.problem.empty(); done += kBlock) {
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, frames - done));
            result.problem = feed(instance, buffers, source, signal, n, n, mode, false,
                                  at + ", " + what + " (frames from " + std::to_string(done) + ")");
            result.peak = std::max(result.peak, peakOf(buffers.out(), buffers.outputs(), n));
        }
        if (!result.problem.empty()) break;
    }
    return result;
}

std::string gainText(float peak) {
    return number(static_cast<double>(peak)) + " (" + number(std::round(20.0 * std::log10(peak / kInputPeak))) +
           " dB over the input's peak)";
}

Verdict levels(const Subject& subject, const ValidateOptions& options, int rate, bool combinations) {
    std::vector<Setting> settings;
    {
        const Instance probe(subject);
        settings = combinations ? combinationsOf(probe.plugin(), options.quick) : settingsOf(probe.plugin());
    }
    if (settings.empty()) return Verdict::skip(combinations ? "no programs or no parameters" : "no settings");
    // Long enough for a slow sweep to reach the end of its range.
    const double noise = combinations ? 1.5 : options.seconds(1.0, 0.5);
    for (const Setting& setting : settings) {
        const LevelRun run = levelRun(subject, options, rate, setting, noise);
        if (!run.problem.empty()) return Verdict::fail(run.problem);
        if (run.peak > kAbsurdGain * kInputPeak)
            return Verdict::fail(rateText(rate) + ", " + setting.name + ": noise at peak 0.5 comes out at " +
                                 gainText(run.peak));
    }
    return Verdict::pass();
}

// Whatever a setting did at a low rate must not outlive a return to 44100 Hz
// with mains off and on.
Verdict stateAfterLowRate(const Subject& subject, const ValidateOptions& options) {
    constexpr int kBackRate = 44100;
    std::vector<Setting> settings;
    {
        const Instance probe(subject);
        settings = settingsOf(probe.plugin());
    }
    for (int kLowRate : kStateRates)
    for (const Setting& setting : settings) {
        Instance instance(subject);
        instance.start(static_cast<float>(kLowRate), kBlock);
        apply(instance.plugin(), setting);
        const Mode mode = preferredMode(instance);
        Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
        SignalSource source;
        run(instance, buffers, source, Signal::Noise, framesFor(options.seconds(0.5, 0.25), kLowRate), kBlock, mode);
        instance.reconfigure(static_cast<float>(kBackRate), kBlock);
        const std::string bad = feed(instance, buffers, source, Signal::Noise, framesFor(0.25, kBackRate), kBlock,
                                     mode, false,
                                     "after " + setting.name + " at " + rateText(kLowRate) +
                                         ", noise at 44100 Hz after mains off and on");
        if (!bad.empty()) return Verdict::fail(bad);
    }
    return Verdict::pass();
}

// Audio in the effect at one rate, a switch to another, then silence in: the
// output must fall silent within the tail the plug-in claims (or the cap).
Verdict silenceAfterRateChange(const Subject& subject, const ValidateOptions& options) {
    constexpr std::pair<int, int> kChanges[] = {{48000, 44100}, {44100, 96000}, {96000, 22050}};
    const int changes = options.quick ? 1 : static_cast<int>(std::size(kChanges));
    std::vector<Setting> settings;
    {
        const Instance probe(subject);
        settings.push_back({-2, 0.0f, "the settings it starts with"});
        if (probe->numParams() > 0) settings.push_back({-1, 1.0f, "every parameter at 1"});
    }
    for (int c = 0; c < changes; ++c) {
        const auto [from, to] = kChanges[c];
        for (const Setting& setting : settings) {
            Instance instance(subject);
            instance.start(static_cast<float>(from), kBlock);
            if (setting.program != -2) apply(instance.plugin(), setting);
            const Mode mode = preferredMode(instance);
            Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
            SignalSource source;
            run(instance, buffers, source, Signal::Noise, framesFor(0.5, from), kBlock, mode);
            instance.reconfigure(static_cast<float>(to), kBlock);
            const VstIntPtr claimed = instance->dispatch(effGetTailSize);
            // 0: no answer; 1: no tail at all.
            const double tail = claimed == 1   ? 0.0
                                : claimed > 1 ? std::min(static_cast<double>(claimed) / to, kMaxTailSeconds)
                                              : kTailCapSeconds;
            const std::string tailText =
                claimed > 1 ? "its tail of " + number(tail) + " s (effGetTailSize)"
                            : claimed == 1 ? "no tail (effGetTailSize 1)"
                                           : number(kTailCapSeconds) + " s (effGetTailSize gives no tail length)";
            const std::string what = "from " + rateText(from) + " to " + rateText(to) + " with " + setting.name;
            std::string bad = feed(instance, buffers, source, Signal::Silence, framesFor(tail, to), kBlock, mode,
                                   false, what + ", silence in");
            if (!bad.empty()) return Verdict::fail(bad);
            const std::int64_t window = framesFor(0.25, to);
            float peak = 0.0f;
            for (std::int64_t done = 0; done < window; done += kBlock) {
                const int n = static_cast<int>(std::min<std::int64_t>(kBlock, window - done));
                bad = feed(instance, buffers, source, Signal::Silence, n, n, mode, false, what + ", silence in");
                if (!bad.empty()) return Verdict::fail(bad);
                peak = std::max(peak, peakOf(buffers.out(), buffers.outputs(), n));
            }
            if (peak > kSilence)
                return Verdict::fail(what + ": still sounding after " + tailText + " of silence in (peak " +
                                     number(static_cast<double>(peak)) + "): audio from before the rate change");
        }
    }
    return Verdict::pass();
}

// A smooth input through every setting: the output's largest step from one
// sample to the next, against the largest step a smooth wave of the output's
// own level and the input's pitch makes. A delay read that jumps across its
// write position, a gain switched without a ramp, a buffer wrapped wrongly:
// each shows as a few steps many times that size, while an effect that shapes
// the wave (a distortion) steepens every cycle alike. Two inputs: three low
// tones at 44100 Hz, and a slow wave at 192000 Hz, against whose tiny steps
// even a blend of old and new samples spread over many samples stands out.
// Isolated steps are clicks; steps too frequent to be isolated are only worth
// a warning on the slow wave (a ring modulator or a bit crusher makes them).
struct SmoothInput {
    const char* name;
    float (*sample)(std::int64_t frame, double rate, float amplitude);
    ClickScale scale;
};
const SmoothInput kSmoothInputs[] = {{"three smooth tones at 44100 Hz", smoothTones, smoothTonesScale(44100.0)},
                                     {"a slow wave at 192000 Hz", slowWave, slowWaveScale(192000.0)}};

Verdict clicks(const Subject& subject, const ValidateOptions& options) {
    std::vector<Setting> settings;
    {
        const Instance probe(subject);
        if (probe.inputs() == 0) return Verdict::skip("the plug-in has no inputs");
        settings = settingsOf(probe.plugin());
        if (settings.empty()) settings.push_back({-2, 0.0f, "the settings it starts with"});
    }
    ClickFinding worstClicks, worstSteps;
    std::string clicksAt, stepsAt;
    for (const SmoothInput& input : kSmoothInputs) {
        const double rate = input.scale.rate;
        const std::int64_t settle = framesFor(0.25, rate), measured = framesFor(options.seconds(2.0, 1.5), rate);
        for (const Setting& setting : settings) {
            Instance instance(subject);
            instance.start(static_cast<float>(rate), kBlock);
            if (setting.program != -2) apply(instance.plugin(), setting);
            const Mode mode = preferredMode(instance);
            Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
            ClickDetector detector(instance.outputs(), input.scale);
            for (std::int64_t done = 0; done < settle + measured; done += kBlock) {
                const int n = static_cast<int>(std::min<std::int64_t>(kBlock, settle + measured - done));
                for (int c = 0; c < buffers.inputs(); ++c)
                    for (int i = 0; i < n; ++i) buffers.in(c)[i] = input.sample(done + i, rate, kInputPeak);
                if (mode == Mode::Adding) buffers.fillOutputs(0.0f);
                processOnce(instance, buffers, n, mode);
                const std::string bad = firstBadSample(buffers.out(), buffers.outputs(), n, false, done);
                if (!bad.empty()) return Verdict::fail(setting.name + ", " + input.name + ": " + bad);
                if (done >= settle) detector.add(buffers.out(), n);
            }
            const ClickFinding found = detector.finding();
            const std::string at = setting.name + ", " + input.name + ": ";
            if (found.clicks() && found.ratio > worstClicks.ratio) {
                worstClicks = found;
                clicksAt = at;
            }
            if (input.sample == slowWave && found.frequentSteps() && found.ratio > worstSteps.ratio) {
                worstSteps = found;
                stepsAt = at;
            }
        }
    }
    if (worstClicks.clicks()) return Verdict::fail(clicksAt + worstClicks.describe());
    if (worstSteps.frequentSteps()) return Verdict::warn(stepsAt + worstSteps.describe());
    return Verdict::pass();
}

}  // namespace

void extremeChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Report& report = ctx.report;
    {
        Instance probe(subject);
        if (!probe.canReplace() && !probe.canAdd()) {
            report.record("extremes", Verdict::skip("the plug-in has neither process nor processReplacing"));
            return;
        }
    }
    const std::span<const int> rates = ctx.options.quick ? std::span<const int>(kQuickRates) : kFullRates;
    for (int rate : rates)
        report.check("extremes: " + rateText(rate) + ", every program and parameter extreme, output finite and bounded",
                     [&] { return levels(subject, ctx.options, rate, false); });
    report.check("extremes: " + rateText(kCombinationRate) + ", every program with each parameter at " +
                     (ctx.options.quick ? "1" : "0 and at 1") + ", output finite and bounded",
                 [&] { return levels(subject, ctx.options, kCombinationRate, true); });
    report.check("extremes: state left at 8000 to 12000 Hz, back at 44100 Hz after mains off and on",
                 [&] { return stateAfterLowRate(subject, ctx.options); });
    report.check("extremes: silence after a rate change with audio in the effect",
                 [&] { return silenceAfterRateChange(subject, ctx.options); });
    report.check("extremes: no clicks in a smooth input's output", [&] { return clicks(subject, ctx.options); });
}
