/*
 * Entry hook: returns a new FlangerPlugin, or null when allocation fails.
 */
#include <new>

#include "flanger_plugin.h"
#include "plugin_entry.h"

EffectBase* createPluginEffect(audioMasterCallback callback) {
    return new (std::nothrow) FlangerPlugin(callback);
}
