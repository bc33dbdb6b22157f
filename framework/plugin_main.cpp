// The two exported entry symbols of every plug-in library. Hosts look for
// VSTPluginMain first and fall back to the classic name main.
#include "plugin_entry.h"

#if defined(_WIN32)
#define MARVEX_EXPORT extern "C" __declspec(dllexport)
#else
#define MARVEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MARVEX_EXPORT AEffect* VSTPluginMain(audioMasterCallback hostCallback) {
    return instantiatePlugin(hostCallback, createPluginEffect);
}

MARVEX_EXPORT AEffect* marvexClassicMain(audioMasterCallback hostCallback) __asm__("main");
AEffect* marvexClassicMain(audioMasterCallback hostCallback) {
    return instantiatePlugin(hostCallback, createPluginEffect);
}
