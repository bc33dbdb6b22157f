/*
 * Entry function that returns null instead of throwing if the chorus plug-in cannot be allocated.
 */
#include <new>

#include "chorus_plugin.h"
#include "plugin_entry.h"

EffectBase* createPluginEffect(audioMasterCallback callback) {
    return new (std::nothrow) ChorusPlugin(callback);
}
