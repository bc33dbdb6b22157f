#include "chorus_plugin.h"

ChorusPlugin::ChorusPlugin(audioMasterCallback callback) : ChorusEffect(callback) {
    // The chorus has no editor yet; when it gets one, a failed creation calls
    // reportCreationFailure() here and the entry function returns no effect.
}

ChorusPlugin::~ChorusPlugin() = default;

void ChorusPlugin::setParameter(VstInt32 index, float value) {
    ChorusEffect::setParameter(index, value);
    notifyEditor(index, value);
}
