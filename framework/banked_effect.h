// What the five plug-ins' effect classes share: the bank of factory programs
// (where the current program's entry is the live parameter set) and the
// identity answers (names, vendor, capabilities).
#pragma once

#include <cstddef>
#include <memory>

#include "effect_base_ext.h"
#include "relaxed.h"

// One factory program: its normalized values and its name.
struct ProgramSlot {
    static constexpr std::size_t kNameSize = 32;  // 31 characters and the terminator
    std::unique_ptr<Relaxed<float>[]> values;
    char name[kNameSize] = {};
};

struct EffectIdentity {
    const char* effectName;
    const char* productName;
    VstInt32 uniqueId;
};

class BankedEffect : public EffectBaseExt {
public:
    static constexpr const char* kVendor = "Brenmoor";

    BankedEffect(audioMasterCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams,
                 const EffectIdentity& identity);

    // Applies every value of the program through the virtual setParameter, so
    // the plug-in class forwards each one to its editor as well.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* text) override;
    void getProgramName(char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 canDo(char* text) override;

    // The stored value of a parameter in a program (0.0 outside the bank).
    float programValue(VstInt32 program, VstInt32 index) const;
    const char* programName(VstInt32 program) const;

protected:
    bool validParameter(VstInt32 index) const { return index >= 0 && index < numParams; }
    // Stores a value into the current program's entry.
    void storeInProgram(VstInt32 index, float value);
    void nameProgram(VstInt32 program, const char* name);
    // Names every program "<stem> NN", NN counting from 01.
    void nameProgramsNumbered(const char* stem);
    // Fills one program's values (numParams of them).
    void fillProgram(VstInt32 program, const float* values);
    // Tells the editor, when there is one, that a parameter changed.
    void notifyEditor(VstInt32 index, float value);

private:
    EffectIdentity identity;
    std::unique_ptr<ProgramSlot[]> bank;
};
