/*
 * Creates a reverb plugin for the host callback that the entry point receives.
 */
#include <new>

#include "plugin_entry.h"
#include "reverb_plugin.h"

// When allocation fails, nothrow new returns null instead of throwing.
EffectBase* createPluginEffect(audioMasterCallback callback) { return new (std::nothrow) ReverbPlugin(callback); }
