#include "delay_plugin.h"

#include <new>

#include "delay_editor.h"

DelayPlugin::DelayPlugin(audioMasterCallback callback) : DelayEffect(callback) {
    // The editor registers itself with the effect, which owns it from then on.
    if (!new (std::nothrow) DelayEditor(this)) reportCreationFailure();
}

DelayPlugin::~DelayPlugin() = default;

void DelayPlugin::setParameter(VstInt32 index, float value) {
    DelayEffect::setParameter(index, value);
    notifyEditor(index, value);
}
