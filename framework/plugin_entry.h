// Creating an effect for a host: what the exported entry function does.
#pragma once

#include "vst_abi.h"

class EffectBase;

// Each plug-in defines this: allocate and construct its plug-in class.
EffectBase* createPluginEffect(audioMasterCallback hostCallback);

using EffectFactory = EffectBase* (*)(audioMasterCallback);

// Asks the host for its version (0 means no effect), builds the effect with the
// factory and hands back its record. A construction that failed (the effect
// reports creationFailed, throws, or allocation fails) gives null; it does not
// affect later calls.
AEffect* instantiatePlugin(audioMasterCallback hostCallback, EffectFactory factory) noexcept;
