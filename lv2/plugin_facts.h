// What the LV2 glue knows of the one plug-in it is built with. Each bundle's
// libraries and its description generator link a definition written by
// marvex_lv2_bundle() (lv2/CMakeLists.txt); everything else (names,
// parameters, readings, programs) the effect itself answers.
#pragma once

#include "vst_abi.h"

class BankedEffect;

struct Lv2PluginFacts {
    const char* uri;       // the plug-in's URI; its editor's adds ":ui"
    const char* lv2Class;  // the plug-in's class in the LV2 vocabulary ("ReverbPlugin")
    // The effect class alone, without its editor: the sound the VST 2.x
    // plug-in makes. Null when it cannot be made; may throw std::bad_alloc.
    BankedEffect* (*createEffect)(audioMasterCallback hostCallback);
};

const Lv2PluginFacts& lv2PluginFacts();
