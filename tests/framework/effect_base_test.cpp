/*
 * Tests the shared effect framework through a small BankedEffect subclass whose three-entry
 * parameter table drives names, labels, display texts, properties and program defaults. Most
 * checks go through the AEffect record's dispatcher, as a host would, so the record's entry
 * points, program bank, host texts, identity and capability answers, sample-rate handling and
 * editor registration are all covered. Host callbacks are captured by recordingHost into a shared
 * log that each test clears and whose answer it sets before reading. Tests that close the effect
 * through effClose allocate it with new and never delete it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "banked_effect.h"
#include "editor_base.h"
#include "host_text.h"
#include "parameter_texts.h"
#include "record_entries.h"
#include "recording_host.h"

namespace {

// Writes ten times the value with %g into the host's buffer, so the value 0.25 shows as "2.5".
void tenTimes(float v, char* text, std::size_t maxChars) { formatHostText(text, maxChars, "%g", v * 10.0f); }

// Per entry: short name, long label, unit, formatter, default value, then an optional kind and
// short label; entry 1 checks truncation to eight characters and the separate short label "Short",
// and entry 2 a switch shown as on or off.
constexpr ParameterInfo kParameters[3] = {
    {"Gain", "Output Gain", "dB", tenTimes, 0.1f},
    {"A name longer than eight", "A name longer than eight", "", tenTimes, 0.2f, ParameterKind::ReadOnly, "Short"},
    {"Mono", "Mono Input", "", onOffText, 0.3f, ParameterKind::Switch},
};

// Three parameters, four programs of their defaults; remembers what reached it.
class TestEffect : public BankedEffect {
public:
    // Passes four programs, the table and the identity to BankedEffect, then gives every program
    // the table defaults and the name "Preset", so program 2 starts with 0.2 for parameter 1.
    explicit TestEffect(audioMasterCallback callback = recordingHost)
        : BankedEffect(callback, 4, kParameters, {"Test Effect", "Test Product", fourCharId('T', 'e', 's', 't')}) {
        for (VstInt32 p = 0; p < 4; ++p) {
            fillWithDefaults(p);
            nameProgram(p, "Preset");
        }
    }
    // Writes both the live value and the current program's slot, so switching away and back
    // restores an edit.
    void setParameter(VstInt32 index, float value) override {
        if (!validParameter(index)) return;
        params[index] = value;
        storeInProgram(index, value);
    }
    // Reads 0 outside the table; RecordEntries expects index 99 to read back 0.
    float getParameter(VstInt32 index) override { return validParameter(index) ? params[index] : 0.0f; }
    // Does nothing: every test here works on host texts, the record and the program bank, not on
    // audio.
    void process(float**, float**, VstInt32) override {}
    // Counts rebuilds so the rate test can see which effSetSampleRate requests get through.
    void sampleRateChanged() override { ++rateChanges; }
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
        // Opcode 1000 throws so RecordEntries can check that the record's dispatcher contains the
        // exception and answers 0.
        if (opcode == 1000) throw std::runtime_error("must not reach the host");
        return BankedEffect::dispatcher(opcode, index, value, ptr, opt);
    }
    float params[3] = {};
    int rateChanges = 0;
};

// Answers the size request with a fixed rect, whose right edge is 530, and logs the indexes that
// reach parameterChanged.
class CountingEditor : public EditorBase {
public:
    using EditorBase::EditorBase;
    VstIntPtr reportRect(ERect** out) override {
        *out = &rect;
        return 1;
    }
    void parameterChanged(VstInt32 index, float) override { changed.push_back(index); }
    ERect rect{0, 0, 379, 530};
    std::vector<VstInt32> changed;
};

// Calls through the record's function pointer rather than the member, so the record's own checks
// and repairs are part of every test.
VstIntPtr dispatch(TestEffect& e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return e.getAeffect()->dispatcher(e.getAeffect(), opcode, index, value, ptr, opt);
}

// Besides the magic value and counts, the base defaults are one input, two outputs, no flags,
// version 1, 44100 Hz and 1024-frame blocks, with the reserved bytes zeroed.
TEST(EffectBase, RecordIsFilledForTheHost) {
    TestEffect e;
    const AEffect* r = e.getAeffect();
    EXPECT_EQ(r->magic, 0x56737450);
    EXPECT_EQ(r->numPrograms, 4);
    EXPECT_EQ(r->numParams, 3);
    EXPECT_EQ(r->numInputs, 1);
    EXPECT_EQ(r->numOutputs, 2);
    EXPECT_EQ(r->flags, 0);
    EXPECT_EQ(r->uniqueID, fourCharId('T', 'e', 's', 't'));
    EXPECT_EQ(r->version, 1);
    EXPECT_FLOAT_EQ(r->ioRatio, 1.0f);
    EXPECT_EQ(r->object, &e);
    EXPECT_EQ(e.getSampleRate(), 44100.0f);
    EXPECT_EQ(e.getBlockSize(), 1024);
    for (char c : r->future) EXPECT_EQ(c, 0);
}

TEST(EffectBase, ProgramBankAppliesStoresAndNames) {
    TestEffect e;
    e.setProgram(2);
    EXPECT_EQ(dispatch(e, effGetProgram), 2);
    EXPECT_FLOAT_EQ(e.params[1], 0.2f);

    e.setParameter(1, 0.9f);  // edits the current program in place
    e.setProgram(0);
    EXPECT_FLOAT_EQ(e.params[1], 0.2f);
    e.setProgram(2);
    EXPECT_FLOAT_EQ(e.params[1], 0.9f);

    dispatch(e, effSetProgram, 0, 4);  // out of range: ignored
    dispatch(e, effSetProgram, 0, -1);
    EXPECT_EQ(dispatch(e, effGetProgram), 2);

    // The current program's name is read back with its 1-based number appended, "default 3" for
    // program 2, while the indexed query returns the stored name alone.
    char name[64] = "default";
    dispatch(e, effSetProgramName, 0, 0, name);
    dispatch(e, effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "default 3");
    ASSERT_EQ(dispatch(e, effGetProgramNameIndexed, 2, 0, name), 1);
    EXPECT_STREQ(name, "default");
    std::strcpy(name, "untouched");
    EXPECT_EQ(dispatch(e, effGetProgramNameIndexed, 4, 0, name), 0);
    EXPECT_STREQ(name, "untouched");

    // A long host name is kept to 31 characters, and read back within the host's 24-byte buffer.
    char longName[] = "A very long program name that goes on and on";
    dispatch(e, effSetProgramName, 0, 0, longName);
    EXPECT_EQ(std::string(e.programName(2)).size(), 31u);
    char readBack[kVstMaxProgNameLen + 8];
    std::memset(readBack, 'x', sizeof readBack);
    dispatch(e, effGetProgramName, 0, 0, readBack);
    EXPECT_EQ(std::strlen(readBack), kVstMaxProgNameLen - 1);
    // Only the current program is renamed; the others keep "Preset".
    EXPECT_STREQ(e.programName(1), "Preset");
}

TEST(EffectBase, ParameterTextsComeFromTheTableAndFitTheHostsBuffer) {
    TestEffect e;
    e.setParameter(0, 0.25f);
    // The buffer is filled with 'x' and terminated first, so a query that writes nothing leaves
    // "xxxx..." to detect.
    const auto ask = [&](VstInt32 opcode, VstInt32 index) {
        char text[64];
        std::memset(text, 'x', sizeof text);
        text[sizeof text - 1] = '\0';
        dispatch(e, opcode, index, 0, text);
        return std::string(text);
    };
    EXPECT_EQ(ask(effGetParamName, 0), "Gain");
    EXPECT_EQ(ask(effGetParamLabel, 0), "dB");
    EXPECT_EQ(ask(effGetParamDisplay, 0), "2.5");  // the current value, not the default
    // Names longer than eight characters are cut to eight.
    EXPECT_EQ(ask(effGetParamName, 1), "A name l");
    EXPECT_EQ(ask(effGetParamLabel, 1), "");
    EXPECT_EQ(ask(effGetParamDisplay, 2), "off");
    e.setParameter(2, 0.3f);
    EXPECT_EQ(ask(effGetParamDisplay, 2), "on");
    // Outside the table the host's buffer stays as it was.
    EXPECT_EQ(ask(effGetParamName, 3).substr(0, 4), "xxxx");
    EXPECT_EQ(ask(effGetParamDisplay, -1).substr(0, 4), "xxxx");
}

TEST(EffectBase, PropertiesAndAutomationComeFromTheTable) {
    TestEffect e;
    VstParameterProperties p;
    // Filling with 0x55 first shows that the dispatcher clears every field it does not set,
    // category included.
    std::memset(&p, 0x55, sizeof p);
    ASSERT_EQ(dispatch(e, effGetParameterProperties, 0, 0, &p), 1);
    EXPECT_STREQ(p.label, "Output Gain");
    EXPECT_STREQ(p.shortLabel, "Gain");
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.category, 0);  // the rest cleared
    ASSERT_EQ(dispatch(e, effGetParameterProperties, 1, 0, &p), 1);
    EXPECT_STREQ(p.shortLabel, "Short");
    ASSERT_EQ(dispatch(e, effGetParameterProperties, 2, 0, &p), 1);
    EXPECT_EQ(p.flags, kVstParameterIsSwitch);
    EXPECT_EQ(dispatch(e, effGetParameterProperties, 3, 0, &p), 0);
    EXPECT_EQ(dispatch(e, effGetParameterProperties, 0, 0, nullptr), 0);

    EXPECT_EQ(dispatch(e, effCanBeAutomated, 0), 1);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 1), 0);  // read-only
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 2), 1);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 3), 0);  // no parameter
    EXPECT_EQ(dispatch(e, effCanBeAutomated, -1), 0);
}

TEST(EffectBase, IdentityAndCapabilities) {
    TestEffect e;
    char text[80];
    EXPECT_EQ(dispatch(e, effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Brenmoor");
    EXPECT_EQ(dispatch(e, effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Test Effect");
    EXPECT_EQ(dispatch(e, effGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Test Product");
    // Only these three channel layouts are claimed; the check is case-sensitive, and anything else
    // answers -1.
    for (const char* yes : {"1in1out", "1in2out", "2in2out"}) {
        std::strcpy(text, yes);
        EXPECT_EQ(dispatch(e, effCanDo, 0, 0, text), 1) << yes;
    }
    for (const char* no : {"2in1out", "receiveVstEvents", "", "2IN2OUT"}) {
        std::strcpy(text, no);
        EXPECT_EQ(dispatch(e, effCanDo, 0, 0, text), -1) << no;
    }
    EXPECT_EQ(dispatch(e, effGetVendorVersion), 0);
    EXPECT_EQ(dispatch(e, effGetErrorText, 0, 0, text), 0);
}

TEST(EffectBase, HostWrappersWithAndWithoutCallback) {
    // Without a callback the wrappers answer with fallbacks: host version 1, 44100 Hz, inputs
    // connected, edits refused.
    TestEffect silent(nullptr);
    EXPECT_EQ(silent.hostVersion(), 1);
    EXPECT_TRUE(silent.isInputConnected(0));
    EXPECT_EQ(silent.hostGetSampleRate(), 44100.0f);
    EXPECT_FALSE(silent.hostBeginEdit(3));
    EXPECT_FALSE(silent.hostOpenFileSelector(nullptr));
    silent.setParameterAndAutomate(0, 0.5f);  // no callback: just sets
    EXPECT_FLOAT_EQ(silent.params[0], 0.5f);

    TestEffect e;
    // A reference to the shared log, so the sizes read below reflect the calls made after each
    // clear.
    const std::vector<HostCall>& hostCalls = hostLog().calls;  // every call
    clearHostCalls();
    hostLog().answer = 0;
    e.setParameterAndAutomate(2, 0.75f);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(hostCalls[0].index, 2);
    EXPECT_FLOAT_EQ(hostCalls[0].opt, 0.75f);
    EXPECT_FLOAT_EQ(e.params[2], 0.75f);

    clearHostCalls();
    hostLog().answer = 1;
    EXPECT_TRUE(e.hostBeginEdit(5));
    EXPECT_TRUE(e.hostEndEdit(5));
    EXPECT_FALSE(e.isOutputConnected(1));  // a host answer of 1 means not connected
    ASSERT_EQ(hostCalls.size(), 3u);
    EXPECT_EQ(hostCalls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(hostCalls[1].opcode, audioMasterEndEdit);
    EXPECT_EQ(hostCalls[2].opcode, audioMasterPinConnected);
    EXPECT_EQ(hostCalls[2].value, 1);
    // The log is global; resetting the answer keeps later tests from seeing 1.
    hostLog().answer = 0;
}

// Zero, negative and NaN rates are refused, and an unchanged rate does not call sampleRateChanged;
// effSetBlockSizeAndSampleRate sets both values and counts as a rate change.
TEST(EffectBase, SampleRateChangesReachTheEngineOnlyWhenValid) {
    TestEffect e;
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(e.rateChanges, 1);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);  // same rate: nothing to rebuild
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 0.0f);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, -44100.0f);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, std::nanf(""));
    EXPECT_EQ(e.rateChanges, 1);
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    EXPECT_EQ(dispatch(e, effSetBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f), 1);
    EXPECT_EQ(e.rateChanges, 2);
    EXPECT_EQ(e.getBlockSize(), 256);
    EXPECT_EQ(e.getSampleRate(), 96000.0f);
}

TEST(EffectBase, EditorRegistersAndReceivesEditorRequests) {
    // Allocated with new because effClose destroys the effect, and with it the editor.
    auto* e = new TestEffect;
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(*e, effEditGetRect, 0, 0, &rect), 0);  // no editor yet
    EXPECT_EQ(dispatch(*e, effEditOpen), 0);

    // Constructing the editor on the effect registers it and sets effFlagsHasEditor.
    auto* editor = new CountingEditor(e);
    EXPECT_EQ(e->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_EQ(dispatch(*e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 530);
    EXPECT_EQ(dispatch(*e, effEditGetRect, 0, 0, nullptr), 0);  // null pointer from a host is refused
    // Key presses are reported as unhandled with -1.
    EXPECT_EQ(dispatch(*e, effEditKeyDown, 'a', 0x41), -1);
    EXPECT_EQ(dispatch(*e, effSetEditKnobMode, 0, 2), 0);
    EXPECT_EQ(e->editorObject(), editor);
    // Destroying the effect destroys its editor (checked by the sanitizer builds).
    EXPECT_EQ(dispatch(*e, effClose), 1);
}

TEST(RecordEntries, BadHostInputIsRefusedOrRepaired) {
    auto* e = new TestEffect;
    AEffect* r = e->getAeffect();
    r->setParameter(r, 0, 0.4f);
    // A NaN is ignored, keeping 0.4, while values outside 0 to 1 are clamped: 7 reads 1 and -3
    // reads 0.
    r->setParameter(r, 0, std::nanf(""));
    EXPECT_FLOAT_EQ(r->getParameter(r, 0), 0.4f);
    r->setParameter(r, 0, 7.0f);
    EXPECT_FLOAT_EQ(r->getParameter(r, 0), 1.0f);
    r->setParameter(r, 1, -3.0f);
    EXPECT_FLOAT_EQ(r->getParameter(r, 1), 0.0f);
    r->setParameter(r, 99, 0.5f);
    EXPECT_FLOAT_EQ(r->getParameter(r, 99), 0.0f);

    // Null text buffers and unknown opcodes are answered with 0.
    for (VstInt32 op : {effGetProgramName, effSetProgramName, effGetParamName, effGetParamDisplay,
                        effGetParamLabel, effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
                        effGetProgramNameIndexed, effString2Parameter, effGetChunk})
        EXPECT_EQ(dispatch(*e, op, 0, 0, nullptr), 0) << op;
    // Unknown opcodes, negative ones included, answer 0.
    EXPECT_EQ(dispatch(*e, 69), 0);
    EXPECT_EQ(dispatch(*e, -5), 0);
    EXPECT_EQ(dispatch(*e, 1000), 0);  // an exception inside the effect stays inside
    // A null effect pointer is answered with 0 rather than followed.
    EXPECT_EQ(r->dispatcher(nullptr, effGetProgram, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(dispatch(*e, effClose), 1);
}

TEST(RecordEntries, FixedDispatcherAnswers) {
    TestEffect e;
    // effIdentify returns a fixed value whatever index and value are passed.
    EXPECT_EQ(dispatch(e, effIdentify, 3, 4), 0x4E764566);
    EXPECT_EQ(dispatch(e, effGetVu), 0);
    EXPECT_EQ(dispatch(e, effKeysRequired), 1);
    EXPECT_EQ(dispatch(e, effGetVstVersion), 2100);
    EXPECT_EQ(dispatch(e, effGetPlugCategory), 0);
    EXPECT_EQ(dispatch(e, effGetNumProgramCategories), 1);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 0), 1);
    EXPECT_EQ(dispatch(e, effConnectInput, 0, 1), 1);
    EXPECT_EQ(dispatch(e, effGetCurrentMidiProgram), -1);
    void* chunk = nullptr;
    EXPECT_EQ(dispatch(e, effGetChunk, 0, 0, &chunk), 0);
    EXPECT_EQ(dispatch(e, effSetChunk, 0, 16, &chunk), 0);
    // Marking the effect a synth changes the category answer from 0 to 2.
    e.setIsSynth(true);
    EXPECT_EQ(dispatch(e, effGetPlugCategory), 2);
}

}  // namespace
