/*
 * Connects the host's plugin interface to one ReverbEngine. Parameter changes go to the engine's
 * setters and are then stored in the current program; reads come back from the engine's getters,
 * or from the mono flag kept here. Both audio callbacks pass the engine the processing path and
 * the host's two channels with a stride of one. The constructor calls initPrograms, which creates
 * the engine, before setProgram(0).
 */
#include "reverb_effect.h"

#include "reverb_parameters.h"
#include "sample_guard.h"

using namespace reverb;

ReverbEffect::ReverbEffect(audioMasterCallback callback)
    : BankedEffect(callback, kNumPrograms, kParameters, {"MarvexVerb", "MarvexVerb", fourCharId('R', 'E', 'V', 's')},
                   kReadings) {
    // The mono flag lives here rather than in the engine, and every block hands it over.
    monoInput = 0.0f;
    setNumInputs(2);
    setNumOutputs(2);
    setCanMono(true);
    setCanReplacing(true);
    // Only the SSE2 and AVX2 paths are offered; each audio callback passes processingPath() on to
    // the engine before processing.
    offerProcessingPaths(pathBit(ProcessingPath::Sse2) | pathBit(ProcessingPath::Avx2));
    initPrograms();
    setProgram(0);
}

ReverbEffect::~ReverbEffect() = default;

void ReverbEffect::initPrograms() {
    // Each call replaces the engine with a fresh one at the host's current rate, taken as a whole
    // number.
    engine = std::make_unique<ReverbEngine>(integerEngineRate(getSampleRate()));
    fillPrograms(kPrograms);
}

void ReverbEffect::sampleRateChanged() {
    // The engine may not exist yet if the rate changes before initPrograms has run.
    if (engine) engine->setSampleRate(integerEngineRate(getSampleRate()));
}

void ReverbEffect::setParameter(VstInt32 index, float value) {
    if (!validParameter(index)) return;
    switch (index) {
        case kPreDelay: engine->setPreDelay(value); break;
        case kRoomSize: engine->setRoomSize(value); break;
        case kDamping: engine->setDamping(value); break;
        case kWidth: engine->setWidth(value); break;
        case kWetMix: engine->setMix(value); break;
        case kHighShelf: engine->setHighShelf(value); break;
        case kLowShelf: engine->setLowShelf(value); break;
        case kBalance: engine->setBalance(value); break;
        case kMonoInput: monoInput = value; break;
        default: break;  // spare and meters: only stored
    }
    // Every valid index is stored, including the spare and meter parameters that the engine
    // ignores.
    storeInProgram(index, value);
}

// Without a validParameter check, any index outside the cases reads 0.
float ReverbEffect::getParameter(VstInt32 index) {
    switch (index) {
        case kPreDelay: return engine->getPreDelay();
        case kRoomSize: return engine->getRoomSize();
        case kDamping: return engine->getDamping();
        case kWidth: return engine->getWidth();
        case kWetMix: return engine->getMix();
        case kHighShelf: return engine->getHighShelf();
        case kMeterLeft: return engine->getMeter(0);
        case kMeterRight: return engine->getMeter(1);
        case kLowShelf: return engine->getLowShelf();
        case kBalance: return engine->getBalance();
        case kMonoInput: return monoInput;
        default: return 0.0f;
    }
}

void ReverbEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    engine->setProcessingPath(processingPath());
    // With a stride of one, the engine can take its run-wise kernels unless the Reference path is
    // chosen.
    engine->processAdding(inputs[0], inputs[1], outputs[0], outputs[1], frames, 1, monoInput);
}

void ReverbEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    engine->setProcessingPath(processingPath());
    engine->processReplacing(inputs[0], inputs[1], outputs[0], outputs[1], frames, 1, monoInput);
}

// Both only count a request; the clearing happens at the start of the next block the engine
// processes.
void ReverbEffect::onMainsOff() { engine->mute(); }
void ReverbEffect::onMainsOn() { engine->resume(); }
