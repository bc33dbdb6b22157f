// What the checks share: the validator's host callback, plug-in instances with
// their processing state, audio buffers, test signals and output scanning.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin_host.h"

// Host text buffers as the interface sizes them (terminator included). A
// text that writes past them is a fault; one that fills them to the last byte
// is probably cut short.
constexpr std::size_t kParamTextBytes = kVstMaxParamStrLen + 1;  // 8 characters and the terminator
constexpr std::size_t kProgramNameBytes = 24;
constexpr std::size_t kEffectNameBytes = 32;
constexpr std::size_t kVendorStringBytes = 64;
constexpr std::size_t kProductStringBytes = 64;

// The validator's host callback. audioMasterGetCurrentProcessLevel says
// "realtime" on a thread inside a ProcessingThread scope, "user" elsewhere.
VstIntPtr VSTCALLBACK validatorHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
// What the callback reports for audioMasterGetSampleRate / GetBlockSize.
void setValidatorTiming(float sampleRate, int blockSize);

// Hears every call a plug-in makes to the validator's host callback, on the
// thread that makes it, before the callback answers. The listener may call
// the plug-in back from there, as hosts do (and may close it).
class HostListener {
public:
    virtual ~HostListener() = default;
    virtual void heard(AEffect* effect, VstInt32 opcode, VstInt32 index) = 0;
};

// Installs a listener (null: none) for the lifetime of the object.
class ListeningHost {
public:
    explicit ListeningHost(HostListener* listener);
    ~ListeningHost();
    ListeningHost(const ListeningHost&) = delete;
    ListeningHost& operator=(const ListeningHost&) = delete;
};

class ProcessingThread {
public:
    ProcessingThread();
    ~ProcessingThread();
    ProcessingThread(const ProcessingThread&) = delete;
    ProcessingThread& operator=(const ProcessingThread&) = delete;
};

// A plug-in library under validation. Throws std::runtime_error when it
// cannot be loaded.
class Subject {
public:
    explicit Subject(const std::string& path);
    const std::string& path() const { return library->path(); }
    const PluginLibrary& lib() const { return *library; }

private:
    std::unique_ptr<PluginLibrary> library;
};

// One effect instance with the host's view of its state. The destructor
// suspends a running effect, then closes it.
class Instance {
public:
    explicit Instance(const Subject& subject);  // throws std::runtime_error
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const PluginInstance& plugin() const { return *effect; }
    const PluginInstance* operator->() const { return effect.get(); }
    AEffect* record() const { return effect->effect(); }

    void open();  // effOpen, once
    // effOpen (once), effSetSampleRate, effSetBlockSize, effMainsChanged 1.
    void start(float rate, int block);
    // Suspends when running, sets rate and block size, resumes.
    void reconfigure(float rate, int block);
    void suspend();
    void resume();
    bool running() const { return isRunning; }

    int inputs() const { return effect->numInputs(); }
    int outputs() const { return effect->numOutputs(); }
    // Replacing needs the flag as well: without it the entry may be a leftover.
    bool canReplace() const {
        return (record()->flags & effFlagsCanReplacing) != 0 && record()->processReplacing != nullptr;
    }
    bool canAdd() const { return record()->process != nullptr; }

private:
    std::unique_ptr<PluginInstance> effect;
    bool opened = false;
    bool isRunning = false;
};

// Channel buffers for one instance: numInputs inputs, numOutputs outputs,
// `frames` frames each (pointer arrays never empty, so data() is never null).
class Buffers {
public:
    Buffers(int inputs, int outputs, int frames);
    float** in() { return inputPointers.data(); }
    float** out() { return outputPointers.data(); }
    float* in(int c) { return inputPointers[static_cast<std::size_t>(c)]; }
    float* out(int c) { return outputPointers[static_cast<std::size_t>(c)]; }
    int inputs() const { return numInputs; }
    int outputs() const { return numOutputs; }
    int capacity() const { return frames; }
    void fillOutputs(float value);
    // Outputs that have an input of the same index use that input's memory.
    void makeInPlace();

private:
    int numInputs, numOutputs, frames;
    std::vector<std::vector<float>> inputStorage, outputStorage;
    std::vector<float*> inputPointers, outputPointers;
};

enum class Signal {
    Noise,      // uniform noise at half scale
    Silence,
    FullScale,  // a +-1 square wave on even channels, a full-scale sine on odd ones
    NotANumber,
    Infinite,   // +inf and -inf alternating
    BadMix,     // noise with NaN, +inf and -inf sprinkled in
    Huge,       // +-1e30
};

class SignalSource {
public:
    explicit SignalSource(std::uint32_t seed = 0x9E3779B9u) : state(seed ? seed : 1) {}
    void fill(Signal signal, float** channels, int count, int frames);
    float uniform();  // -1 .. 1
    std::uint32_t next();

private:
    std::uint32_t state;
    std::int64_t position = 0;
};

enum class Mode { Replacing, Adding };
const char* modeName(Mode mode);  // "processReplacing" / "process"
// Replacing when the plug-in can, else adding.
Mode preferredMode(const Instance& instance);

// One processing call with buffers' first `frames` frames.
void processOnce(const Instance& instance, Buffers& buffers, int frames, Mode mode);

// Describes the first NaN, infinite or (when asked) subnormal sample among the
// first `frames` frames of the channels, counting frames from `offset`; empty
// when there is none.
std::string firstBadSample(float* const* channels, int count, int frames, bool subnormalsToo,
                           std::int64_t offset = 0);

// Feeds `frames` frames of `signal` in blocks of `block` (the last one may be
// shorter) and checks every output block. Returns "<what>: <problem>" for the
// first non-finite output, else empty; the first subnormal one, when asked
// for, is noted as the running check's warning.
std::string feed(const Instance& instance, Buffers& buffers, SignalSource& source, Signal signal, std::int64_t frames,
                 int block, Mode mode, bool subnormalsToo, const std::string& what);

// The same without looking at the output.
void run(const Instance& instance, Buffers& buffers, SignalSource& source, Signal signal, std::int64_t frames,
         int block, Mode mode);

// Empty when two fresh instances given identical calls give identical output;
// otherwise why not. Checks that compare instances need that first.
std::string irreproducible(const Subject& subject);

// The current value of every parameter.
std::vector<float> parameterValues(const PluginInstance& plugin);

// A text opcode's answer in a buffer of `limit` bytes (terminator included):
// the buffer is larger and pre-filled, so that writing past `limit` or leaving
// the text unterminated shows.
struct BoundedText {
    std::string text;
    std::string problem;  // empty when the answer fits
    bool fills = false;   // fits, with its terminator in the last byte
    VstIntPtr result = 0;
};
BoundedText boundedText(const PluginInstance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                        std::size_t limit);

// "delay 0.5" style number text for reasons.
std::string number(double value);

// Frames in `seconds` at `rate`, at least one.
std::int64_t framesFor(double seconds, double rate);

// Processes noise (with pauses) in blocks of `block` on a thread of its own
// until stopped, as a host's audio thread would; keeps the first bad output.
class AudioThread {
public:
    AudioThread(const Instance& instance, int block);
    ~AudioThread() { stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void stop();
    std::string problem() const { return bad; }  // after stop
    long blocks() const { return processed; }

private:
    void loop();

    const Instance& instance;
    int blockSize;
    Buffers buffers;
    std::atomic<bool> done{false};
    std::string bad;
    std::atomic<long> processed{0};
    std::thread worker;
};
