/*
 * Checks instantiatePlugin, which asks a factory for an effect and hands the host its record. A
 * null host callback or a host version of 0 must give null with no effect left alive. An effect
 * that reports a creation failure, or a factory that throws, must also give null, and a later good
 * call must still succeed. liveEffects counts Probe objects so each test can see that failed ones
 * were deleted.
 */
#include <gtest/gtest.h>

#include "effect_base_ext.h"
#include "plugin_entry.h"

namespace {

// Tests that set this to 0 put 2400 back, so that later calls see a nonzero host version.
int versionAnswer = 2400;
VstIntPtr VSTCALLBACK versionHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

int liveEffects = 0;

class Probe : public EffectBaseExt {
public:
    Probe(audioMasterCallback callback, bool fail) : EffectBaseExt(callback, 1, 1) {
        ++liveEffects;
        if (fail) reportCreationFailure();
    }
    ~Probe() override { --liveEffects; }
    void process(float**, float**, VstInt32) override {}
};

EffectBase* makeGood(audioMasterCallback callback) { return new Probe(callback, false); }
EffectBase* makeFailing(audioMasterCallback callback) { return new Probe(callback, true); }
// Throws before any Probe exists, so liveEffects is left unchanged.
EffectBase* makeThrowing(audioMasterCallback) { throw std::bad_alloc(); }

TEST(Entry, HostVersionZeroCreatesNothing) {
    versionAnswer = 0;
    EXPECT_EQ(instantiatePlugin(versionHost, makeGood), nullptr);
    EXPECT_EQ(liveEffects, 0);
    versionAnswer = 2400;
    EXPECT_EQ(instantiatePlugin(nullptr, makeGood), nullptr);
}

TEST(Entry, AFailedConstructionIsDestroyedAndDoesNotStickToLaterCalls) {
    EXPECT_EQ(instantiatePlugin(versionHost, makeFailing), nullptr);
    EXPECT_EQ(liveEffects, 0);
    EXPECT_EQ(instantiatePlugin(versionHost, makeThrowing), nullptr);

    AEffect* effect = instantiatePlugin(versionHost, makeGood);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(liveEffects, 1);
    // effClose answers 1 and deletes the effect, which the counter then shows.
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(liveEffects, 0);
}

}  // namespace
