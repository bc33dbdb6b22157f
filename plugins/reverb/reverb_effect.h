// The reverb effect: one ReverbEngine, twelve parameters and sixteen factory
// programs. Parameters 7 and 8 read the engine's input meters.
#pragma once

#include <memory>

#include "banked_effect.h"
#include "relaxed.h"
#include "reverb_engine.h"

class ReverbEffect : public BankedEffect {
public:
    explicit ReverbEffect(audioMasterCallback callback);
    ~ReverbEffect() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    // Starting or stopping clears the tank; starting also sets every filter
    // memory to rest.
    void onMainsOff() override;
    void onMainsOn() override;

    // Creates the engine and writes the factory programs.
    virtual void initPrograms();

    reverb::ReverbEngine& getEngine() { return *engine; }

protected:
    void sampleRateChanged() override;

private:
    std::unique_ptr<reverb::ReverbEngine> engine;
    Relaxed<float> monoInput{0.0f};
};
