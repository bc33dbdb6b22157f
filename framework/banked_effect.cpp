/*
 * Holds a bank of programs, each a name plus one stored value per parameter-table row, and answers
 * the host's naming, identity and parameter queries from the bank and the table. setProgram
 * replays a program through the virtual setParameter, while storeInProgram writes into whichever
 * program is current, so the current entry is the live parameter set. Out-of-range indices are
 * ignored or answered with an empty or zero result.
 */
#include "banked_effect.h"

#include <cstdio>
#include <cstring>

#include "editor_base.h"
#include "host_text.h"

BankedEffect::BankedEffect(audioMasterCallback callback, VstInt32 programs, ParameterTable table,
                           const EffectIdentity& id, ReadingTable readings)
    : EffectBaseExt(callback, programs, static_cast<VstInt32>(table.size())),
      parameterTable(table),
      readingTable(readings),
      identity(id) {
    setUniqueId(id.uniqueId);
    bank = std::make_unique<ProgramSlot[]>(static_cast<std::size_t>(programs));
    // Each program gets one value slot per table row, the same count numParams holds.
    for (VstInt32 p = 0; p < programs; ++p) bank[p].values = std::make_unique<Relaxed<float>[]>(table.size());
}

void BankedEffect::setProgram(VstInt32 program) {
    if (program < 0 || program >= numPrograms) return;
    currentProgram = program;
    // currentProgram changes first, so a setParameter that stores through storeInProgram rewrites
    // the program being loaded instead of overwriting the one being left.
    for (VstInt32 i = 0; i < numParams; ++i) setParameter(i, bank[program].values[i]);
}

void BankedEffect::setProgramName(char* text) {
    if (!text) return;
    // At most 31 characters are kept, leaving room for the terminator in the 32-byte slot.
    copyHostText(bank[currentProgram].name, text, ProgramSlot::kNameSize - 1);
}

void BankedEffect::getProgramName(char* text) {
    const VstInt32 program = currentProgram;
    // A program still named exactly "default" is shown with its one-based number, so index 2 reads
    // "default 3"; getProgramNameIndexed returns the raw stored name instead.
    if (std::strcmp(bank[program].name, "default") == 0)
        formatHostText(text, kVstMaxProgNameLen - 1, "default %ld", static_cast<long>(program + 1));
    else
        copyHostText(text, bank[program].name, kVstMaxProgNameLen - 1);
}

bool BankedEffect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (index < 0 || index >= numPrograms) return false;
    copyHostText(text, bank[index].name, kVstMaxProgNameLen - 1);
    return true;
}

bool BankedEffect::getEffectName(char* text) {
    copyHostText(text, identity.effectName, kVstMaxEffectNameLen - 1);
    return true;
}

bool BankedEffect::getVendorString(char* text) {
    copyHostText(text, kVendor, kVstMaxVendorStrLen - 1);
    return true;
}

bool BankedEffect::getProductString(char* text) {
    copyHostText(text, identity.productName, kVstMaxProductStrLen - 1);
    return true;
}

VstInt32 BankedEffect::canDo(char* text) {
    if (!text) return -1;
    // Only these three layouts answer 1; any other capability answers -1, not 0.
    for (const char* yes : {"1in1out", "1in2out", "2in2out"})
        if (std::strcmp(text, yes) == 0) return 1;
    return -1;
}

void BankedEffect::getParamName(VstInt32 index, char* text) {
    // An out-of-range index leaves the host's buffer untouched, here and in the two methods below.
    if (validParameter(index)) copyHostText(text, parameterTable[index].name, kVstMaxParamStrLen);
}

void BankedEffect::getParamLabel(VstInt32 index, char* text) {
    if (validParameter(index)) copyHostText(text, parameterTable[index].label, kVstMaxParamStrLen);
}

void BankedEffect::getParamDisplay(VstInt32 index, char* text) {
    if (validParameter(index)) parameterTable[index].text(getParameter(index), text, kVstMaxParamStrLen);
}

bool BankedEffect::canBeAutomated(VstInt32 index) {
    return validParameter(index) && parameterTable[index].kind != ParameterKind::ReadOnly;
}

bool BankedEffect::getParameterProperties(VstInt32 index, void* properties) {
    if (!validParameter(index) || !properties) return false;
    const ParameterInfo& row = parameterTable[index];
    auto* p = static_cast<VstParameterProperties*>(properties);
    // Fields not filled below, flags included, stay 0.
    std::memset(p, 0, sizeof *p);
    copyHostText(p->label, row.fullName, sizeof p->label - 1);
    // Without a short label the ordinary name is used.
    copyHostText(p->shortLabel, row.shortLabel ? row.shortLabel : row.name, sizeof p->shortLabel - 1);
    if (row.kind == ParameterKind::Switch) p->flags |= kVstParameterIsSwitch;
    return true;
}

float BankedEffect::programValue(VstInt32 program, VstInt32 index) const {
    // A bad program or index gives 0.0, indistinguishable from a stored zero.
    if (program < 0 || program >= numPrograms || !validParameter(index)) return 0.0f;
    return bank[program].values[index];
}

const char* BankedEffect::programName(VstInt32 program) const {
    if (program < 0 || program >= numPrograms) return "";
    return bank[program].name;
}

void BankedEffect::storeInProgram(VstInt32 index, float value) {
    // Other programs keep their values until they are loaded.
    if (validParameter(index)) bank[currentProgram].values[index] = value;
}

void BankedEffect::nameProgram(VstInt32 program, const char* name) {
    if (program >= 0 && program < numPrograms) copyHostText(bank[program].name, name, ProgramSlot::kNameSize - 1);
}

void BankedEffect::nameProgramsNumbered(const char* stem) {
    for (VstInt32 p = 0; p < numPrograms; ++p) {
        char name[ProgramSlot::kNameSize];
        // Stem "Bank" gives "Bank 01" for program 0 and "Bank 12" for program 11; snprintf cuts
        // the result to 31 characters.
        std::snprintf(name, sizeof name, "%s %02d", stem, static_cast<int>(p + 1));
        nameProgram(p, name);
    }
}

void BankedEffect::fillProgram(VstInt32 program, const float* values) {
    if (program < 0 || program >= numPrograms) return;
    // values must hold at least numParams entries.
    for (VstInt32 i = 0; i < numParams; ++i) bank[program].values[i] = values[i];
}

void BankedEffect::fillWithDefaults(VstInt32 program) {
    if (program < 0 || program >= numPrograms) return;
    for (VstInt32 i = 0; i < numParams; ++i) bank[program].values[i] = parameterTable[i].defaultValue;
}

void BankedEffect::notifyEditor(VstInt32 index, float value) {
    // Without an editor the change is dropped.
    if (editor) editor->parameterChanged(index, value);
}
