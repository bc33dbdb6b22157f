// threads: the host's audio thread processing while its other threads change
// settings and read values, and instances processing on threads of their own.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "validate.h"
#include "validate_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlock = 256;
constexpr int kMeterIndices = 32;  // read above numParams too: meters live there in some plug-ins

Verdict settingsWhileProcessing(const Subject& subject, const ValidateOptions& options) {
    Instance instance(subject);
    instance.start(44100.0f, kBlock);
    const PluginInstance& plugin = instance.plugin();
    // Both counts are read once, before the audio thread starts.
    const int params = plugin.numParams(), programs = plugin.numPrograms();
    SignalSource random(31);
    std::string problem;
    long rounds = 0;
    {
        // The audio thread runs for the braces' scope, while this thread changes settings and
        // reads values.
        AudioThread audio(instance, kBlock);
        const auto end = Clock::now() + std::chrono::duration<double>(options.seconds(3.0, 1.0));
        // Ends at the deadline or at the first problem found here.
        while (Clock::now() < end && problem.empty()) {
            if (params > 0) {
                const int k = static_cast<int>(random.next() % static_cast<std::uint32_t>(params));
                plugin.setParameter(k, 0.5f + 0.5f * random.uniform());
                plugin.paramDisplay(k);
            }
            // Programs change on round 0 and every 50th round after it.
            if (programs > 0 && rounds % 50 == 0) {
                plugin.setProgram(static_cast<int>(random.next() % static_cast<std::uint32_t>(programs)));
                plugin.programName();
            }
            // Reads params + 32 indices. Every value must be finite, and only real parameters are
            // also held to 0..1: with 4 parameters, k runs 0..35 and the range check applies to
            // 0..3.
            for (int k = 0; k < params + kMeterIndices && problem.empty(); ++k) {
                const float v = plugin.getParameter(k);
                if (!std::isfinite(v) || (k < params && (v < 0.0f || v > 1.0f)))
                    problem = "getParameter " + std::to_string(k) + " read " + number(static_cast<double>(v)) +
                              " while processing";
            }
            plugin.dispatch(effGetVu);
            ++rounds;
            std::this_thread::yield();
        }
        // The thread is stopped before its problem and block count are read. A problem seen on
        // this thread takes precedence.
        audio.stop();
        if (problem.empty()) problem = audio.problem();
        // Fewer than 10 blocks fails, so a pass means processing really overlapped the changes.
        if (problem.empty() && audio.blocks() < 10) problem = "the audio thread processed only " + std::to_string(audio.blocks()) + " blocks";
    }
    return Verdict::failIf(problem);
}

Verdict rateWhileProcessing(const Subject& subject, const ValidateOptions& options) {
    Instance instance(subject);
    instance.start(44100.0f, kBlock);
    std::string problem;
    {
        AudioThread audio(instance, kBlock);
        const auto end = Clock::now() + std::chrono::duration<double>(options.seconds(2.0, 0.5));
        constexpr float kRates[] = {44100.0f, 192000.0f, 22050.0f, 96000.0f, 8000.0f, 384000.0f, 48000.0f};
        // Cycles the seven rates about every 2 ms without suspending, while the audio thread keeps
        // processing.
        for (int i = 0; Clock::now() < end; ++i) {
            instance->setSampleRate(kRates[i % std::size(kRates)]);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        audio.stop();
        problem = audio.problem();
    }
    return Verdict::failIf(problem);
}

// A fresh SignalSource with a given seed gives the same input on each call. Outputs are zeroed
// before each block. The result holds each block's channels one after another: with 2 outputs it
// is block 0 channel 0, block 0 channel 1, block 1 channel 0, and so on, kBlock floats each.
std::vector<float> render(const Instance& instance, std::uint32_t seed, int blocks) {
    Buffers buffers(instance.inputs(), instance.outputs(), kBlock);
    SignalSource source(seed);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        source.fill(Signal::Noise, buffers.in(), buffers.inputs(), kBlock);
        buffers.fillOutputs(0.0f);
        processOnce(instance, buffers, kBlock, preferredMode(instance));
        for (int c = 0; c < buffers.outputs(); ++c) out.insert(out.end(), buffers.out(c), buffers.out(c) + kBlock);
    }
    return out;
}

bool identical(const std::vector<float>& a, const std::vector<float>& b) {
    // Compares bytes, so the match must be exact: +0 and -0 differ, and no tolerance applies.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

Verdict separateThreads(const Subject& subject, const ValidateOptions& options) {
    constexpr int kThreads = 3;
    // Comparing renders only makes sense for output that repeats, so a subject reported as
    // irreproducible is skipped.
    if (const std::string why = irreproducible(subject); !why.empty()) return Verdict::skip(why);
    // Whole blocks only: 2 s at 44100 Hz is 88200 frames, which gives 344 blocks of 256.
    const int blocks = static_cast<int>(framesFor(options.seconds(2.0, 0.5), 44100.0) / kBlock);
    std::vector<std::vector<float>> expected;
    // The references are rendered one at a time. Instance t uses seed t+1, and instance 1 is on
    // program 1 when there are at least two programs, so the three renders differ.
    for (int t = 0; t < kThreads; ++t) {
        Instance alone(subject);
        alone.start(44100.0f, kBlock);
        if (t == 1 && alone->numPrograms() >= 2) alone->setProgram(1);
        expected.push_back(render(alone, static_cast<std::uint32_t>(t + 1), blocks));
    }
    std::vector<std::unique_ptr<Instance>> instances;
    // These are set up exactly like the references, so each output should match its reference bit
    // for bit.
    for (int t = 0; t < kThreads; ++t) {
        instances.push_back(std::make_unique<Instance>(subject));
        instances.back()->start(44100.0f, kBlock);
        if (t == 1 && (*instances.back())->numPrograms() >= 2) (*instances.back())->setProgram(1);
    }
    std::vector<std::vector<float>> got(kThreads);
    std::vector<std::thread> threads;
    // A spin barrier: no thread renders until all three have arrived.
    std::atomic<int> ready{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // All start together, so that their blocks interleave.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            const auto index = static_cast<std::size_t>(t);
            // `got` is sized beforehand, and each thread writes only its own slot.
            got[index] = render(*instances[index], static_cast<std::uint32_t>(t + 1), blocks);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        if (!identical(got[static_cast<std::size_t>(t)], expected[static_cast<std::size_t>(t)]))
            return Verdict::fail("instance " + std::to_string(t) + " sounds different when " +
                                 std::to_string(kThreads - 1) + " other instances process at the same time");
    return Verdict::pass();
}

}  // namespace

void threadChecks(GroupContext& ctx) {
    Subject subject(ctx.path);
    Report& report = ctx.report;
    report.check("threads: processing while another thread sets parameters and programs and reads values",
                 [&] { return settingsWhileProcessing(subject, ctx.options); });
    report.check("threads: sample-rate changes while processing, without suspending",
                 [&] { return rateWhileProcessing(subject, ctx.options); });
    report.check("threads: instances processing on separate threads",
                 [&] { return separateThreads(subject, ctx.options); });
}
