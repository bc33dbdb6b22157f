#include "delay_plugin.h"

DelayPlugin::DelayPlugin(audioMasterCallback callback) : DelayEffect(callback) {
    // The delay has no editor yet; when it gets one, a failed creation calls
    // reportCreationFailure() here and the entry function returns no effect.
}

DelayPlugin::~DelayPlugin() = default;

void DelayPlugin::setParameter(VstInt32 index, float value) {
    DelayEffect::setParameter(index, value);
    notifyEditor(index, value);
}
