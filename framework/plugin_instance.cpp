/*
 * Builds one effect for the host and returns its AEffect record, or null. An effect that reports
 * creationFailed is deleted here first.
 */
#include "effect_base.h"
#include "plugin_entry.h"

AEffect* instantiatePlugin(audioMasterCallback hostCallback, EffectFactory factory) noexcept {
    if (!hostCallback || !factory) return nullptr;
    try {
        if (hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        EffectBase* effect = factory(hostCallback);
        if (!effect) return nullptr;
        if (effect->creationFailed()) {
            delete effect;
            return nullptr;
        }
        // From here the host holds the record, and recordDispatcher deletes the object on
        // effClose.
        return effect->getAeffect();
    } catch (...) {
        return nullptr;
    }
}
