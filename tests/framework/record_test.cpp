// The framework as a host meets it: through the exported entry of a built
// plug-in library and nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "plugin_host.h"

namespace {

// Any nonzero value lets the entry create an effect; tests set it to 0 to see the entry refuse.
VstIntPtr versionAnswer = 2400;
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

class Record : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Each test opens its own handle on the built library, and the ASSERT stops the test with
        // the loader's message when opening fails.
        library = PluginLibrary::open(PLUGIN_PATH, error);
        ASSERT_TRUE(library) << error;
    }
    std::unique_ptr<PluginLibrary> library;
};

// Only the two entry names are exported; the factory they call must not be reachable by name in
// either spelling checked here.
TEST_F(Record, ExportsOnlyTheEntrySymbols) {
    void* handle = dlopen(PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "main"), nullptr);
    EXPECT_NE(dlsym(handle, "VSTPluginMain"), nullptr);
    EXPECT_EQ(dlsym(handle, "createPluginEffect"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z18createPluginEffectPFlP7AEffectiilPvfE"), nullptr);
    dlclose(handle);
}

TEST_F(Record, BothEntriesGiveIndependentEffects) {
    void* handle = dlopen(PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    auto classic = reinterpret_cast<PluginLibrary::EntryProc>(dlsym(handle, "main"));
    auto modern = reinterpret_cast<PluginLibrary::EntryProc>(dlsym(handle, "VSTPluginMain"));
    AEffect* a = classic(host);
    AEffect* b = modern(host);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    a->setParameter(a, 2, 0.9f);
    // Setting parameter 2 on one effect leaves the other at its initial 0.2, so the two entries
    // share no parameter state.
    EXPECT_FLOAT_EQ(b->getParameter(b, 2), 0.2f);
    // Both effects are closed before dlclose, while the code their dispatchers run is still
    // loaded.
    EXPECT_EQ(a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f), 1);
    dlclose(handle);
}

// A refused creation must not leave the entry refusing: the next call, with a nonzero version,
// gets an effect.
TEST_F(Record, HostVersionZeroGetsNoEffectAndLaterCallsStillWork) {
    versionAnswer = 0;
    EXPECT_EQ(library->entry()(host), nullptr);
    versionAnswer = 2400;
    AEffect* effect = library->entry()(host);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(Record, DelayIdentityAndAnswers) {
    std::string error;
    auto p = PluginInstance::create(*library, error, host);
    ASSERT_TRUE(p) << error;
    const AEffect* r = p->effect();
    EXPECT_EQ(r->magic, kEffectMagic);
    EXPECT_EQ(uniqueIdText(r->uniqueID), "MxDs");
    EXPECT_EQ(r->numPrograms, 10);
    EXPECT_EQ(r->numParams, 14);
    EXPECT_EQ(r->numInputs, 2);
    EXPECT_EQ(r->numOutputs, 2);
    // The equality needs exactly these three flags; any other flag set fails it.
    EXPECT_EQ(r->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_NE(r->processReplacing, nullptr);

    EXPECT_EQ(p->effectName(), "Marvex Delay");
    EXPECT_EQ(p->productString(), "Marvex Delay");
    EXPECT_EQ(p->vendorString(), "Brenmoor");
    EXPECT_EQ(p->programName(), "Basic Delay 01");
    EXPECT_EQ(p->programNameIndexed(9), "Basic Delay 10");
    // Index 10 is one past the last of the 10 programs, so the name comes back empty.
    EXPECT_EQ(p->programNameIndexed(10), "");
    EXPECT_EQ(p->dispatch(effIdentify), 0x4E764566);
    EXPECT_EQ(p->dispatch(effKeysRequired), 1);
    EXPECT_EQ(p->dispatch(effGetVstVersion), 2100);
    EXPECT_EQ(p->dispatch(effGetVu), 0);
    EXPECT_EQ(p->dispatch(effGetChunk), 0);
    EXPECT_EQ(p->dispatch(effGetPlugCategory), 0);
    // An opcode the dispatcher does not handle answers 0.
    EXPECT_EQ(p->dispatch(69), 0);
    char cap[] = "2in2out";
    EXPECT_EQ(p->dispatch(effCanDo, 0, 0, cap), 1);
    char notCap[] = "receiveVstEvents";
    // canDo answers 1 for a capability the effect has and -1 for one it declines.
    EXPECT_EQ(p->dispatch(effCanDo, 0, 0, notCap), -1);
    ERect* rect = nullptr;
    // The effect writes a pointer to its own rectangle through ptr; the expected rectangle is 530
    // wide and 379 high from the origin.
    EXPECT_EQ(p->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 379);
    EXPECT_EQ(rect->right, 530);

    // 10 is out of range, so the call is ignored and the program stays 0.
    p->dispatch(effSetProgram, 0, 10);
    EXPECT_EQ(p->program(), 0);
    p->dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(p->program(), 3);
    EXPECT_EQ(p->programName(), "Basic Delay 04");
}

TEST_F(Record, HostTextsFitTheirBuffers) {
    std::string error;
    auto p = PluginInstance::create(*library, error, host);
    ASSERT_TRUE(p) << error;
    for (int i = 0; i < p->numParams(); ++i) {
        EXPECT_FALSE(p->paramName(i).empty()) << i;
        // Each name, display and label must fit the host's kVstMaxParamStrLen buffer.
        EXPECT_LE(p->paramName(i).size(), kVstMaxParamStrLen) << i;
        EXPECT_LE(p->paramDisplay(i).size(), kVstMaxParamStrLen) << i;
        EXPECT_LE(p->paramLabel(i).size(), kVstMaxParamStrLen) << i;
    }
    char name[] = "A host-given name that is much longer than any buffer";
    p->dispatch(effSetProgramName, 0, 0, name);
    // The buffer is 16 bytes longer than the name limit and filled with '#', so any write past the
    // limit would show.
    char small[kVstMaxProgNameLen + 16];
    std::memset(small, '#', sizeof small);
    p->dispatch(effGetProgramName, 0, 0, small);
    // The long name comes back as kVstMaxProgNameLen - 1 characters plus the terminator, so the
    // byte at index kVstMaxProgNameLen is still '#'.
    EXPECT_EQ(std::strlen(small), kVstMaxProgNameLen - 1);
    EXPECT_EQ(small[kVstMaxProgNameLen], '#');
}

}  // namespace
