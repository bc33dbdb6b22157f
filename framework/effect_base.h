// The first of the two effect base classes: owns the AEffect record, holds the
// rate, block size, counts and current program, dispatches opcodes 0 to 24,
// wraps the core host callbacks and offers the value-to-text helpers.
#pragma once

#include <utility>

#include "relaxed.h"
#include "vst_abi.h"

class EditorBase;

class EffectBase {
public:
    EffectBase(audioMasterCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~EffectBase();

    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);
    virtual void setParameterAndAutomate(VstInt32 index, float value);
    virtual void process(float** inputs, float** outputs, VstInt32 frames) = 0;
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    virtual void open() {}
    virtual void close() {}
    virtual VstInt32 getProgram();
    virtual void setProgram(VstInt32 program);
    virtual void setProgramName(char* text);
    virtual void getProgramName(char* text);
    virtual void getParamLabel(VstInt32 index, char* text);
    virtual void getParamDisplay(VstInt32 index, char* text);
    virtual void getParamName(VstInt32 index, char* text);
    virtual float getVu() { return 0.0f; }
    virtual VstInt32 getChunk(void** data, bool isPreset);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(VstInt32 size);
    virtual void onMainsOff() {}
    virtual void onMainsOn() {}
    virtual void setUniqueId(VstInt32 id);
    virtual void setNumInputs(VstInt32 n);
    virtual void setNumOutputs(VstInt32 n);
    virtual void setHasVu(bool on);
    virtual void setHasClip(bool on);
    virtual void setCanMono(bool on);
    virtual void setCanReplacing(bool on);
    virtual void setProgramsAreChunks(bool on);
    virtual void setRealQualities(VstInt32 n);
    virtual void setOffQualities(VstInt32 n);
    virtual void setInitialDelay(VstInt32 n);
    virtual float getSampleRate();
    virtual VstInt32 getBlockSize();
    virtual VstIntPtr hostVersion();
    virtual VstIntPtr hostCurrentId();
    virtual VstIntPtr hostIdle();
    virtual bool isInputConnected(VstInt32 input);
    virtual bool isOutputConnected(VstInt32 output);
    virtual void formatDecibel(float value, char* text);
    virtual void formatHertz(float samples, char* text);
    virtual void formatMilliseconds(float samples, char* text);
    virtual void formatFloat(float value, char* text);
    virtual void formatLong(VstInt32 value, char* text);

    AEffect* getAeffect() { return &cEffect; }
    EditorBase* editorObject() const { return editor; }
    static EffectBase* fromAeffect(AEffect* effect);

    // Called by EditorBase's constructor: records the editor and sets the flag
    // (a null editor clears it).
    void setEditor(EditorBase* newEditor);

    // Marks the effect as on its way out (effClose); false when it already was:
    // a host may ask again from inside a callback the closing makes.
    bool startClosing() { return !std::exchange(closing, true); }

    // True when the constructor chain could not finish (e.g. the editor could
    // not be created); the entry function then destroys the object.
    bool creationFailed() const { return constructionFailed; }

protected:
    // Called after the host set a new sample rate (never on the audio thread):
    // engines rebuild what they derive from the rate.
    virtual void sampleRateChanged() {}
    void reportCreationFailure() { constructionFailed = true; }
    void setFlag(VstInt32 flag, bool on);
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void storeSampleRate(float rate);

    Relaxed<float> sampleRate{44100.0f};
    EditorBase* editor = nullptr;
    audioMasterCallback hostCallback;
    VstInt32 numPrograms;
    VstInt32 numParams;
    Relaxed<VstInt32> currentProgram{0};
    Relaxed<VstInt32> blockSize{1024};
    AEffect cEffect;

private:
    bool constructionFailed = false;
    bool closing = false;
};
