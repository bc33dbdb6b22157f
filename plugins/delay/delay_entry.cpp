/*
 * Entry hook: returns a new DelayPlugin, or null when allocation fails.
 */
#include <new>

#include "delay_plugin.h"
#include "plugin_entry.h"

EffectBase* createPluginEffect(audioMasterCallback hostCallback) {
    return new (std::nothrow) DelayPlugin(hostCallback);
}
