// What the five plug-ins' effect classes share: the bank of factory programs
// (where the current program's entry is the live parameter set), the identity
// answers (names, vendor, capabilities) and the host's parameter names, labels
// and display texts, all read from the plug-in's parameter table.
#pragma once

#include <cstddef>
#include <memory>

#include "effect_base_ext.h"
#include "parameter_info.h"
#include "relaxed.h"

// One factory program: its normalized values and its name.
struct ProgramSlot {
    static constexpr std::size_t kNameSize = 32;  // 31 characters and the terminator
    std::unique_ptr<Relaxed<float>[]> values;
    char name[kNameSize] = {};
};

// A factory program as written in a plug-in's table: its name and every
// parameter's value.
template <int NumParams>
struct NamedProgram {
    const char* name;
    float values[NumParams];
};

// The program every parameter's default makes (parameters: a plug-in's
// table, an array of NumParams rows).
template <int NumParams, typename Table>
constexpr NamedProgram<NumParams> freshProgram(const char* name, const Table& parameters) {
    NamedProgram<NumParams> program{name, {}};
    for (int i = 0; i < NumParams; ++i) program.values[i] = parameters[static_cast<std::size_t>(i)].defaultValue;
    return program;
}

struct EffectIdentity {
    const char* effectName;
    const char* productName;
    VstInt32 uniqueId;
};

class BankedEffect : public EffectBaseExt {
public:
    static constexpr const char* kVendor = "Brenmoor";

    // parameters and readings must outlive the effect (tables with static
    // storage); the effect has one parameter per row of parameters.
    BankedEffect(audioMasterCallback hostCallback, VstInt32 numPrograms, ParameterTable parameters,
                 const EffectIdentity& identity, ReadingTable readings = {});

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
    // From the parameter table; the display text shows getParameter's value.
    void getParamName(VstInt32 index, char* text) override;
    void getParamLabel(VstInt32 index, char* text) override;
    void getParamDisplay(VstInt32 index, char* text) override;
    // Read-only indices and indices outside the table are not automatable.
    bool canBeAutomated(VstInt32 index) override;
    // The full name, the short label and whether it is a switch.
    bool getParameterProperties(VstInt32 index, void* properties) override;

    ParameterTable parameters() const { return parameterTable; }
    // The read-only values getParameter reports beyond the parameters.
    ReadingTable readings() const { return readingTable; }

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
    // Fills one program with every parameter's default.
    void fillWithDefaults(VstInt32 program);
    // Names and fills every program from a plug-in's table (numPrograms rows).
    template <int NumParams>
    void fillPrograms(const NamedProgram<NumParams>* programs) {
        for (VstInt32 p = 0; p < numPrograms; ++p) {
            nameProgram(p, programs[p].name);
            fillProgram(p, programs[p].values);
        }
    }
    // Tells the editor, when there is one, that a parameter changed.
    void notifyEditor(VstInt32 index, float value);

private:
    ParameterTable parameterTable;
    ReadingTable readingTable;
    EffectIdentity identity;
    std::unique_ptr<ProgramSlot[]> bank;
};
