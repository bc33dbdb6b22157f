/*
 * Gives the validator's checks a host callback, wrappers for a plug-in library and an effect
 * instance, channel buffers, a repeatable test-signal generator and output scanning.
 * validatorHostCallback answers three queries itself. It reads the thread-local processing depth
 * that ProcessingThread scopes raise, and it reports each call to whatever listener a
 * ListeningHost has stored in the shared atomic pointer. An Instance must be started before
 * processOnce, feed or run push blocks through it: feed fills the inputs from a SignalSource,
 * processes them, then scans the outputs with firstBadSample. irreproducible compares two fresh
 * runs, boundedText catches text overruns with a canary-filled buffer, and AudioThread drives feed
 * from a worker thread.
 */
#include "validate_support.h"

#include "host_callback.h"
#include "validate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

// Counts nested ProcessingThread scopes on the current thread only, so a plug-in that calls back
// from another thread during processing still hears the user level.
thread_local int processingDepth = 0;
// Shared by every thread that calls the callback. Only one listener is held at a time, the last
// one stored wins, and ListeningHost's destructor clears it to null rather than restoring an
// earlier one.
std::atomic<HostListener*> hostListener{nullptr};

// Values the callback returns for the three opcodes it answers itself instead of passing them on.
constexpr VstIntPtr kProcessLevelUser = 1;
constexpr VstIntPtr kProcessLevelRealtime = 2;
constexpr VstIntPtr kAutomationOff = 1;
constexpr VstIntPtr kLanguageEnglish = 1;
// Fill byte for boundedText's buffer; a byte that no longer equals it counts as written by the
// plug-in.
constexpr unsigned char kCanary = 0xA5;

}  // namespace

// Forwards to the shared host timing, so audioMasterGetSampleRate and GetBlockSize answer what
// Instance::start is about to set.
void setValidatorTiming(float sampleRate, int blockSize) { setHostTiming(sampleRate, blockSize); }

// marvex's own answers, except that the validator tells a plug-in whether it is
// being called from a processing thread, as a real-time host does.
VstIntPtr VSTCALLBACK validatorHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt) {
    // The listener runs first, on the plug-in's calling thread, and may re-enter the plug-in
    // before the answer is returned.
    if (HostListener* listener = hostListener.load()) listener->heard(effect, opcode, index);
    switch (opcode) {
        // Example: inside processOnce the depth is 1, so the plug-in is told realtime; a call made
        // from Instance::open, outside any scope, gets user.
        case audioMasterGetCurrentProcessLevel: return processingDepth > 0 ? kProcessLevelRealtime : kProcessLevelUser;
        case audioMasterGetAutomationState: return kAutomationOff;
        case audioMasterGetLanguage: return kLanguageEnglish;
        default: return marvexHostCallback(effect, opcode, index, value, ptr, opt);
    }
}

ListeningHost::ListeningHost(HostListener* listener) { hostListener.store(listener); }
ListeningHost::~ListeningHost() { hostListener.store(nullptr); }

// Nested scopes are counted, so when an inner scope ends the thread stays marked as processing
// until the outer one ends too.
ProcessingThread::ProcessingThread() { ++processingDepth; }
ProcessingThread::~ProcessingThread() { --processingDepth; }

Subject::Subject(const std::string& path) {
    std::string error;
    library = PluginLibrary::open(path, error);
    // The loader's error text becomes the exception message, so a failed load carries its reason
    // to the caller.
    if (!library) throw std::runtime_error(error);
}

Instance::Instance(const Subject& subject) {
    std::string error;
    // Every instance is created with validatorHostCallback, so all checks get the same host
    // answers and the same listener.
    effect = PluginInstance::create(subject.lib(), error, validatorHostCallback);
    if (!effect) throw std::runtime_error(error);
}

Instance::~Instance() {
    // Stops a running effect before the PluginInstance is released.
    if (isRunning) effect->stop();
}

void Instance::open() {
    // opened makes effOpen happen at most once per instance, however often start runs.
    if (!opened) effect->open();
    opened = true;
}

void Instance::start(float rate, int block) {
    // Timing is set before any call to the plug-in, so queries it makes during the following calls
    // already see the new rate and block size.
    setValidatorTiming(rate, block);
    open();
    // Rate and block size change only while the effect is suspended: a running instance is stopped
    // first and resumed afterwards.
    if (isRunning) suspend();
    effect->setSampleRate(rate);
    effect->setBlockSize(block);
    resume();
}

// Identical to start, which already suspends a running instance and skips a second open.
void Instance::reconfigure(float rate, int block) { start(rate, block); }

void Instance::suspend() {
    // This guard and the one in resume keep stop and resume from being sent twice in a row;
    // isRunning mirrors the last one sent.
    if (!isRunning) return;
    effect->stop();
    isRunning = false;
}

void Instance::resume() {
    if (isRunning) return;
    effect->resume();
    isRunning = true;
}

// Negative channel counts become zero and frames becomes at least one. Each pointer array holds at
// least one entry, so in() and out() never return a null data pointer, even with no channels.
Buffers::Buffers(int ins, int outs, int n)
    : numInputs(std::max(ins, 0)),
      numOutputs(std::max(outs, 0)),
      frames(std::max(n, 1)),
      inputStorage(static_cast<std::size_t>(numInputs)),
      outputStorage(static_cast<std::size_t>(numOutputs)),
      inputPointers(static_cast<std::size_t>(std::max(numInputs, 1)), nullptr),
      outputPointers(static_cast<std::size_t>(std::max(numOutputs, 1)), nullptr) {
    for (std::size_t c = 0; c < inputStorage.size(); ++c) {
        inputStorage[c].assign(static_cast<std::size_t>(frames), 0.0f);
        // Pointers are taken after assign, and the storage is never resized afterwards, so they
        // stay valid for the object's lifetime.
        inputPointers[c] = inputStorage[c].data();
    }
    for (std::size_t c = 0; c < outputStorage.size(); ++c) {
        outputStorage[c].assign(static_cast<std::size_t>(frames), 0.0f);
        outputPointers[c] = outputStorage[c].data();
    }
}

void Buffers::fillOutputs(float value) {
    // Writes through outputPointers, so after makeInPlace it also overwrites the inputs those
    // outputs share.
    for (int c = 0; c < numOutputs; ++c) std::fill_n(outputPointers[static_cast<std::size_t>(c)], frames, value);
}

void Buffers::makeInPlace() {
    // Example: with 2 inputs and 3 outputs, outputs 0 and 1 alias inputs 0 and 1, while output 2
    // keeps its own storage.
    for (int c = 0; c < std::min(numInputs, numOutputs); ++c)
        outputPointers[static_cast<std::size_t>(c)] = inputPointers[static_cast<std::size_t>(c)];
}

std::uint32_t SignalSource::next() {
    // Xorshift with shifts 13, 17 and 5 on 32 bits; from a nonzero state the result is never zero,
    // which is why the constructor replaces a zero seed with 1.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Divides by 2^31 and subtracts one: next() of 2^31 gives 0, 1 gives just above -1, and 2^32-1
// gives just below 1.
float SignalSource::uniform() { return static_cast<float>(static_cast<double>(next()) / 2147483648.0 - 1.0); }

void SignalSource::fill(Signal signal, float** channels, int count, int frames) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < frames; ++i) {
        // t counts frames across calls, so a signal continues from one block to the next instead
        // of restarting.
        const std::int64_t t = position + i;
        for (int c = 0; c < count; ++c) {
            float v = 0.0f;
            switch (signal) {
                // Noise and BadMix draw from next() per sample, channel by channel, so the same
                // seed and the same call sizes reproduce identical input.
                case Signal::Noise: v = 0.5f * uniform(); break;
                case Signal::Silence: v = 0.0f; break;
                case Signal::FullScale:
                    // Even channels get a square wave that changes sign every 50 frames (-1 for t
                    // 0..49, +1 for 50..99); odd channels get a sine of 0.0226 cycles per frame.
                    v = (c % 2 == 0) ? ((t / 50) % 2 ? 1.0f : -1.0f)
                                     : static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.0226 * static_cast<double>(t)));
                    break;
                case Signal::NotANumber: v = nan; break;
                // The sign alternates by frame and by channel, so neighbouring channels start with
                // opposite infinities.
                case Signal::Infinite: v = (t + c) % 2 ? inf : -inf; break;
                case Signal::BadMix: {
                    // Each sample has three chances in eight of being NaN, +inf or -inf, and is
                    // otherwise half-scale noise; a noise sample consumes a second next().
                    const std::uint32_t r = next() % 8;
                    v = r == 0 ? nan : r == 1 ? inf : r == 2 ? -inf : 0.5f * uniform();
                    break;
                }
                case Signal::Huge: v = (t + c) % 2 ? 1e30f : -1e30f; break;
            }
            channels[c][i] = v;
        }
    }
    position += frames;
}

const char* modeName(Mode mode) { return mode == Mode::Replacing ? "processReplacing" : "process"; }

Mode preferredMode(const Instance& instance) { return instance.canReplace() ? Mode::Replacing : Mode::Adding; }

// The chosen mode's entry may be null, in which case the call does nothing, so callers check
// canReplace or canAdd when that matters.
void processOnce(const Instance& instance, Buffers& buffers, int frames, Mode mode) {
    AEffect* effect = instance.record();
    const AEffectProcessProc proc = mode == Mode::Replacing ? effect->processReplacing : effect->process;
    // The scope marks this thread as processing for the whole call, so host queries made inside
    // proc hear realtime.
    const ProcessingThread scope;
    if (proc) proc(effect, buffers.in(), buffers.out(), frames);
}

std::string firstBadSample(float* const* channels, int count, int frames, bool subnormalsToo, std::int64_t offset) {
    // Frames are the outer loop and channels the inner one, so the bad sample reported is the
    // earliest in time, with the lowest channel on ties.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < count; ++c) {
            const float v = channels[c][i];
            const int kind = std::fpclassify(v);
            const char* what = kind == FP_NAN ? "NaN" : kind == FP_INFINITE ? "infinite" : nullptr;
            // Subnormals count only when asked for, and never displace a NaN or infinity.
            if (!what && subnormalsToo && kind == FP_SUBNORMAL) what = "subnormal";
            if (what) {
                char text[128];
                std::snprintf(text, sizeof text, "output %d is %s at frame %lld", c, what,
                              static_cast<long long>(offset + i));
                std::string out = text;
                if (kind == FP_SUBNORMAL) out += " (" + number(static_cast<double>(v)) + ")";
                return out;
            }
        }
    return {};
}

std::string feed(const Instance& instance, Buffers& buffers, SignalSource& source, Signal signal, std::int64_t frames,
                 int block, Mode mode, bool subnormalsToo, const std::string& what) {
    // The block is kept between one and the buffer capacity, so processing never runs past the
    // buffers.
    block = std::clamp(block, 1, buffers.capacity());
    std::int64_t done = 0;
    bool subnormalNoted = false;
    while (done < frames) {
        // Example: 1000 frames in blocks of 512 run as 512 and then 488.
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
        source.fill(signal, buffers.in(), buffers.inputs(), n);
        // process adds into its outputs, so they are zeroed first; processReplacing overwrites
        // them and needs no clearing.
        if (mode == Mode::Adding) buffers.fillOutputs(0.0f);
        processOnce(instance, buffers, n, mode);
        // The first scan ignores subnormals, so only a NaN or an infinity ends the feed with an
        // error.
        const std::string bad = firstBadSample(buffers.out(), buffers.outputs(), n, false, done);
        if (!bad.empty()) return what + ": " + bad;
        // Only the first subnormal block of this feed becomes a warning; later blocks skip the
        // second scan.
        if (subnormalsToo && !subnormalNoted) {
            // Finite but subnormal: slow on many CPUs, not wrong.
            const std::string slow = firstBadSample(buffers.out(), buffers.outputs(), n, true, done);
            if (!slow.empty()) {
                noteWarning(what + ": " + slow);
                subnormalNoted = true;
            }
        }
        done += n;
    }
    return {};
}

void run(const Instance& instance, Buffers& buffers, SignalSource& source, Signal signal, std::int64_t frames,
         int block, Mode mode) {
    // Same blocking and clearing as feed, but the output is never scanned, so a plug-in producing
    // NaN runs to the end.
    block = std::clamp(block, 1, buffers.capacity());
    for (std::int64_t done = 0; done < frames; done += block) {
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
        source.fill(signal, buffers.in(), buffers.inputs(), n);
        if (mode == Mode::Adding) buffers.fillOutputs(0.0f);
        processOnce(instance, buffers, n, mode);
    }
}

namespace {

// Runs 40 blocks of 512 frames of default-seeded noise at 44100 Hz, so each call gets the same
// input and two runs differ only through the plug-in. The output is laid out block by block,
// channel by channel within each block. Outputs are zeroed even in replacing mode, so a channel
// the plug-in leaves untouched compares equal.
std::vector<float> freshRun(const Subject& subject) {
    Instance instance(subject);
    instance.start(44100.0f, 512);
    Buffers buffers(instance.inputs(), instance.outputs(), 512);
    SignalSource source;
    std::vector<float> out;
    for (int block = 0; block < 40; ++block) {
        source.fill(Signal::Noise, buffers.in(), buffers.inputs(), 512);
        buffers.fillOutputs(0.0f);
        processOnce(instance, buffers, 512, preferredMode(instance));
        for (int c = 0; c < buffers.outputs(); ++c) out.insert(out.end(), buffers.out(c), buffers.out(c) + 512);
    }
    return out;
}

}  // namespace

std::string irreproducible(const Subject& subject) {
    {
        // The probe lives in its own scope, so it is destroyed before either comparison run
        // starts.
        const Instance probe(subject);
        if (!probe.canReplace() && !probe.canAdd()) return "the plug-in has no processing entry";
    }
    // One after the other, so that state shared between instances shows in the
    // checks that run them side by side, not here.
    const std::vector<float> first = freshRun(subject), second = freshRun(subject);
    // memcmp compares bit patterns, so identical NaNs match, while +0 and -0 differ.
    if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size() * sizeof(float)) != 0)
        return "two fresh instances given identical calls give different output (random, or state left behind by "
               "an earlier instance), so outputs cannot be compared";
    return {};
}

std::vector<float> parameterValues(const PluginInstance& plugin) {
    std::vector<float> values;
    // Reads indices 0 to numParams()-1; the result is empty when the plug-in reports no parameters
    // or a negative count.
    for (int i = 0; i < plugin.numParams(); ++i) values.push_back(plugin.getParameter(i));
    return values;
}

BoundedText boundedText(const PluginInstance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                        std::size_t limit) {
    // The buffer is larger than any limit the header defines, so an overrun lands in canary bytes
    // that can still be inspected; limit is expected to be between 1 and 1024.
    constexpr std::size_t kSize = 1024;
    std::vector<unsigned char> buffer(kSize, kCanary);
    // Byte 0 starts as a terminator, so a plug-in that writes nothing reads as empty text rather
    // than as canary bytes.
    buffer[0] = '\0';
    BoundedText out;
    out.result = plugin.dispatch(opcode, index, value, buffer.data());
    std::size_t touched = 0;  // one past the last byte that changed
    // Scans downward from the last byte to index 1; byte 0 is left out because it no longer holds
    // the canary.
    for (std::size_t i = kSize; i-- > 1;)
        if (buffer[i] != kCanary) {
            touched = i + 1;
            break;
        }
    const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(limit), '\0');
    // Example with limit 9: "Gain" touches 5 bytes with its terminator at index 4 and passes; 8
    // characters put the terminator at index 8, so fills is set; 9 characters touch 10 bytes and
    // count as an overrun.
    if (touched > limit)
        out.problem = "wrote " + std::to_string(touched) + " bytes where " + std::to_string(limit) + " fit";
    else if (end == buffer.begin() + static_cast<std::ptrdiff_t>(limit))
        out.problem = "left its text unterminated";
    else if (end == buffer.begin() + static_cast<std::ptrdiff_t>(limit - 1) && limit > 1)
        out.fills = true;
    const auto textEnd = std::find(buffer.begin(), buffer.end(), '\0');
    // The text runs to the first terminator anywhere in the buffer, even past limit, capped at
    // 1023 bytes.
    out.text.assign(buffer.begin(), std::min(textEnd, buffer.begin() + static_cast<std::ptrdiff_t>(kSize - 1)));
    return out;
}

std::string number(double value) {
    char text[32];
    // Nine significant digits are enough to round-trip any float, so a reported value can be
    // matched exactly.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::int64_t framesFor(double seconds, double rate) {
    // Truncates toward zero, then floors at one: 0.5 s at 44100 gives 22050, and 0 s gives 1.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * rate));
}

// worker is declared after every member it uses, so the thread starts only once instance,
// blockSize and buffers are initialised.
AudioThread::AudioThread(const Instance& effect, int block)
    : instance(effect), blockSize(block), buffers(effect.inputs(), effect.outputs(), block),
      worker([this] { loop(); }) {}

void AudioThread::stop() {
    // loop checks done only between blocks, so stop waits for the block in progress to finish.
    done = true;
    if (worker.joinable()) worker.join();
}

void AudioThread::loop() {
    SignalSource source;
    const Mode mode = preferredMode(instance);
    while (!done && bad.empty()) {
        // Of every 200 blocks, the first 150 are noise and the last 50 silence; blocks 150 to 199
        // are silent.
        const Signal signal = (processed % 200) < 150 ? Signal::Noise : Signal::Silence;
        // Each block is a one-block feed with subnormal scanning. bad is written only by the
        // worker and is read through problem() after the join.
        bad = feed(instance, buffers, source, signal, blockSize, blockSize, mode, true,
                   "audio thread block " + std::to_string(processed));
        ++processed;
    }
}
