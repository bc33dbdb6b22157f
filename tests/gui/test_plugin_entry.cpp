// The test effect as a plug-in module, for the tests that load it like a host.
#include <new>

#include "plugin_entry.h"
#include "test_effect.h"

EffectBase* createPluginEffect(audioMasterCallback hostCallback) {
    return new (std::nothrow) TestEffect(hostCallback);
}
