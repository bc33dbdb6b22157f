/*
 * Makes the compressor instance for the host, or null when memory runs out.
 */
#include <new>

#include "compressor_plugin.h"
#include "plugin_entry.h"

EffectBase* createPluginEffect(audioMasterCallback hostCallback) {
    return new (std::nothrow) CompressorPlugin(hostCallback);
}
