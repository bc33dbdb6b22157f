// realtime: no heap allocation or release on the processing path. The calls a
// host makes from its audio thread run with the allocation hooks armed.
#include <algorithm>

#include "alloc_hook.h"
#include "validate.h"
#include "validate_support.h"

namespace {

// Builds the failure text from the count and allocwatch's description of the first heap call,
// adding the plural "s" unless the count is 1: 3 calls in processReplacing give "3 heap calls in
// processReplacing; the first: …".
std::string offender(const std::string& where, unsigned long calls) {
    return std::to_string(calls) + " heap call" + (calls == 1 ? "" : "s") + " " + where + "; the first: " +
           allocwatch::describeFirst();
}

// Processing as a live session goes: first blocks after switching on, every
// block size, oversized blocks, settings changing between blocks, silence and
// bad samples, a restart at another rate.
Verdict processingPath(const Subject& subject, const ValidateOptions& options, Mode mode) {
    Instance instance(subject);
    if (mode == Mode::Replacing && !instance.canReplace()) return Verdict::skip("the plug-in cannot replace");
    if (mode == Mode::Adding && !instance.canAdd()) return Verdict::skip("the plug-in has no accumulating process");
    const PluginInstance& plugin = instance.plugin();
    // Sized for 8192 frames, the largest block any armedRun below asks for.
    Buffers buffers(instance.inputs(), instance.outputs(), 8192);
    SignalSource source, random(5);
    // Reset once here, so the count read at the end is the total over every armed block of every
    // round and rate, and setup before this point is not counted.
    allocwatch::reset();
    // Splits `frames` into blocks of `block`, with a shorter last block: 2048 frames at 333 give
    // six blocks of 333 and one of 50. The input is filled before Armed is constructed, so only
    // processOnce runs armed, and each block's scope ends with its iteration.
    auto armedRun = [&](Signal signal, std::int64_t frames, int block) {
        for (std::int64_t done = 0; done < frames; done += block) {
            const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
            source.fill(signal, buffers.in(), buffers.inputs(), n);
            const allocwatch::Armed armed;
            processOnce(instance, buffers, n, mode);
        }
    };
    const int rounds = options.count(3, 1);
    for (int round = 0; round < rounds; ++round)
        for (int rate : {44100, 96000, 22050}) {
            // Reconfiguring runs unarmed, so a restart at another rate may allocate; only the
            // processing that follows is measured.
            instance.reconfigure(static_cast<float>(rate), 512);
            armedRun(Signal::Noise, 4096, 512);
            for (int block : {1, 7, 64, 333, 512}) armedRun(Signal::Noise, 2048, block);
            armedRun(Signal::Noise, 8192, 8192);  // larger than announced
            // The parameter and program changes run unarmed. There are 64 blocks of 256 frames,
            // and programs change on i = 0, 8, …, 56, eight times in all.
            for (int i = 0; i < 64; ++i) {
                if (plugin.numParams() > 0)
                    plugin.setParameter(static_cast<int>(random.next() % static_cast<std::uint32_t>(plugin.numParams())),
                                        random.uniform() * 0.5f + 0.5f);
                if (plugin.numPrograms() > 0 && i % 8 == 0)
                    plugin.setProgram(static_cast<int>(random.next() % static_cast<std::uint32_t>(plugin.numPrograms())));
                armedRun(Signal::Noise, 256, 256);
            }
            // One second at 512-frame blocks is 86 full blocks and a last one of 68 frames.
            armedRun(Signal::Silence, 44100, 512);
            armedRun(Signal::BadMix, 512, 512);
            armedRun(Signal::FullScale, 4096, 512);
        }
    const unsigned long calls = allocwatch::count();
    // Any heap call in any round fails the whole check.
    if (calls > 0) return Verdict::fail(offender(std::string("in ") + modeName(mode), calls));
    return Verdict::pass();
}

// Hosts play automation from the audio thread, between processing calls.
Verdict parameterPath(const Subject& subject) {
    Instance instance(subject);
    instance.start(44100.0f, 512);
    const PluginInstance& plugin = instance.plugin();
    if (plugin.numParams() == 0) return Verdict::skip("no parameters");
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source, random(11);
    // Warm-up processing runs unarmed before the reset, so allocations on the first blocks are not
    // counted here.
    run(instance, buffers, source, Signal::Noise, 4096, 512, preferredMode(instance));
    allocwatch::reset();
    for (int i = 0; i < 2000; ++i) {
        const int k = static_cast<int>(random.next() % static_cast<std::uint32_t>(plugin.numParams()));
        const float v = 0.5f + 0.5f * random.uniform();
        // Each setParameter/getParameter pair runs inside both scopes, armed and under
        // ProcessingThread.
        const allocwatch::Armed armed;
        const ProcessingThread scope;
        plugin.setParameter(k, v);
        plugin.getParameter(k);
    }
    const unsigned long calls = allocwatch::count();
    if (calls > 0) return Verdict::fail(offender("in setParameter/getParameter", calls));
    return Verdict::pass();
}

}  // namespace

void realtimeChecks(GroupContext& ctx) {
    Report& report = ctx.report;
    const char* names[] = {"realtime: no heap calls in processReplacing", "realtime: no heap calls in process",
                           "realtime: no heap calls in setParameter and getParameter"};
    // Without the hooks, all three checks are recorded as skipped with the reason, and nothing is
    // prepared or run.
    if (const char* why = allocwatch::unavailableReason()) {
        for (const char* name : names) report.record(name, Verdict::skip(why));
        return;
    }
    allocwatch::prepare();
    // The three checks share one Subject, and each builds its own Instance from it.
    Subject subject(ctx.path);
    report.check(names[0], [&] { return processingPath(subject, ctx.options, Mode::Replacing); });
    report.check(names[1], [&] { return processingPath(subject, ctx.options, Mode::Adding); });
    report.check(names[2], [&] { return parameterPath(subject); });
}
